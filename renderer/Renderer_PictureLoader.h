#pragma once
// Renderer::PictureLoader: image files decoded and their texture levels made
// on worker threads, ahead of the upload (which stays on the GL thread). The
// texture cache keeps one; the workers start with the first request and stop
// when the loader is destroyed, which first waits for the picture each of them
// is working on.
//
// A request is a job. Whoever needs a job's picture waits for it; a job no
// worker has started yet is then prepared on the waiting thread itself, so
// waiting never takes longer than preparing the picture there would.

#include "PAL_ThreadManager.h"
#include "Renderer_Image.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace Renderer {

class PictureLoader {
public:
    struct Job {
        // What was asked (PreparePicture's arguments).
        std::string name;
        bool npot = true;
        int maxSize = 0;
        bool mipmaps = false;
        // The answer, valid once the job is done: whether the file decoded,
        // and its picture.
        bool decoded = false;
        PreparedPicture picture;

    private:
        friend class PictureLoader;
        enum class Stage { Queued, Working, Done };
        Stage stage = Stage::Queued;  // guarded by the loader's mutex
    };

    // `workers` threads at most (at least 1).
    explicit PictureLoader(int workers);
    // Drops the jobs not started and waits for those being worked on.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Queues a job for the workers.
    std::shared_ptr<Job> Submit(std::string_view name, bool npot, int maxSize, bool mipmaps);
    // Returns once the job is done (see above). The job is then the
    // caller's to read.
    void Wait(Job& job);

    // Workers started so far.
    int GetWorkerCount() const { return started_; }

    // The worker count the cache asks for: the machine's cores, at most 8.
    static int DefaultWorkerCount();

private:
    static void WorkerEntry(PAL::Thread* thread);
    void WorkerLoop();
    void StartWorkers();
    static void Run(Job& job);

    PAL::ThreadManager threads_;
    PAL::Mutex* mutex_ = nullptr;
    PAL::Condition* work_ = nullptr;  // a job was queued, or the loader stops
    PAL::Condition* done_ = nullptr;  // a job is done, or a worker ended
    std::deque<std::shared_ptr<Job>> queue_;
    int wanted_ = 1;
    int started_ = 0;
    int running_ = 0;  // workers inside WorkerLoop
    bool stopping_ = false;
};

}  // namespace Renderer
