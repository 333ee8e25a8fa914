/*
 * Runs picture-preparation jobs on PAL worker threads that share one mutex, a job queue and two
 * conditions. Submit queues a job and starts workers on demand. Each worker pops a job, runs it
 * with the mutex released, marks it Done and broadcasts done_. Wait either takes a still-queued
 * job and runs it on the calling thread, or sleeps on done_. The destructor sets stopping_, drops
 * queued jobs and waits for running_ to reach zero.
 */
#include "Renderer_PictureLoader.h"

#include <algorithm>
#include <new>
#include <thread>

namespace Renderer {

namespace {

// Holds the loader's mutex for a scope.
class Locked {
public:
    explicit Locked(PAL::Mutex* mutex) : mutex_(mutex) { PAL::ThreadManager::LockMutex(mutex_); }
    ~Locked() { PAL::ThreadManager::UnlockMutex(mutex_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    PAL::Mutex* mutex_;
};

}  // namespace

int PictureLoader::DefaultWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // For example, 16 cores give 8, and 0 (count unknown) gives 1.
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

// wanted_ is at least 1. No thread is created here, only on the first Submit.
PictureLoader::PictureLoader(int workers) : wanted_(std::max(1, workers)) {
    mutex_ = threads_.CreateMutex();
    work_ = threads_.CreateCondition();
    done_ = threads_.CreateCondition();
}

PictureLoader::~PictureLoader() {
    {
        Locked lock(mutex_);
        stopping_ = true;
        queue_.clear();
        // The signal is broadcast, so every worker sleeping on work_ sees stopping_ and leaves its
        // loop.
        PAL::ThreadManager::SignalCondition(work_, true);
        // The workers read this object until they leave their loop.
        while (running_ > 0) PAL::ThreadManager::WaitCondition(done_, mutex_);
    }
    threads_.Shutdown();
}

std::shared_ptr<PictureLoader::Job> PictureLoader::Submit(std::string_view name, bool npot, int maxSize,
                                                          bool mipmaps) {
    auto job = std::make_shared<Job>();
    job->name = std::string(name);
    job->npot = npot;
    job->maxSize = maxSize;
    job->mipmaps = mipmaps;
    Locked lock(mutex_);
    queue_.push_back(job);
    // If thread creation failed earlier, each later Submit tries again to create the missing
    // workers.
    if (started_ < wanted_) StartWorkers();
    PAL::ThreadManager::SignalCondition(work_, false);
    return job;
}

void PictureLoader::StartWorkers() {
    // Called with the mutex held; a worker that cannot be created leaves the
    // work to the others, or to the waiting thread.
    while (started_ < wanted_) {
        PAL::Thread* thread = threads_.CreateThread(&PictureLoader::WorkerEntry, nullptr, this,
                                                    PAL::ThreadPriority::Normal, true);
        if (!thread) break;
        ++started_;
        ++running_;
    }
}

void PictureLoader::Wait(Job& job) {
    {
        Locked lock(mutex_);
        // Removing the job from the queue and marking it Working under the lock stops any worker
        // from also taking it.
        if (job.stage == Job::Stage::Queued) {
            auto queued = std::find_if(queue_.begin(), queue_.end(),
                                       [&](const std::shared_ptr<Job>& entry) { return entry.get() == &job; });
            if (queued != queue_.end()) queue_.erase(queued);
            job.stage = Job::Stage::Working;
        } else {
            while (job.stage != Job::Stage::Done) PAL::ThreadManager::WaitCondition(done_, mutex_);
            return;
        }
    }
    Run(job);
    Locked lock(mutex_);
    job.stage = Job::Stage::Done;
}

void PictureLoader::Run(Job& job) {
    // Out of memory on a worker would end the process: the picture is then
    // one that did not decode (the test pattern), as a failed load is.
    try {
        job.decoded = PreparePicture(job.name, job.npot, job.maxSize, job.mipmaps, job.picture);
    } catch (const std::bad_alloc&) {
        job.decoded = false;
        job.picture = PreparedPicture{};
    }
}

void PictureLoader::WorkerEntry(PAL::Thread* thread) {
    static_cast<PictureLoader*>(thread->GetUserData())->WorkerLoop();
}

void PictureLoader::WorkerLoop() {
    Locked lock(mutex_);
    for (;;) {
        while (!stopping_ && queue_.empty()) PAL::ThreadManager::WaitCondition(work_, mutex_);
        if (stopping_) break;
        std::shared_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        job->stage = Job::Stage::Working;
        // Decoding runs unlocked so that Submit, Wait and the other workers are not blocked
        // meanwhile.
        PAL::ThreadManager::UnlockMutex(mutex_);
        Run(*job);
        PAL::ThreadManager::LockMutex(mutex_);
        job->stage = Job::Stage::Done;
        PAL::ThreadManager::SignalCondition(done_, true);
    }
    // This still runs under the lock. The destructor waits for running_ to reach 0 before the
    // mutex and this object go away.
    --running_;
    PAL::ThreadManager::SignalCondition(done_, true);
}

}  // namespace Renderer
