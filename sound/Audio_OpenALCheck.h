#pragma once
// The bracket around every checked OpenAL call: the error state is read (and
// so cleared) just before the call and read again just after it.

#include <AL/al.h>

namespace Audio {

template <typename Call>
inline bool CheckedAL(Call&& call) {
    alGetError();
    call();
    return alGetError() == AL_NO_ERROR;
}

}  // namespace Audio
