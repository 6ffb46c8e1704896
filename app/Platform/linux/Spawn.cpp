// Child-process set-up on Linux: pipe2 with O_CLOEXEC, and glibc's closefrom action in the child.
#include <fcntl.h>
#include <unistd.h>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform::Spawn {

bool makePipe(int fds[2]) {
    return pipe2(fds, O_CLOEXEC) == 0;
}

int closeOtherDescriptors(posix_spawn_file_actions_t& actions, posix_spawnattr_t&) {
    return posix_spawn_file_actions_addclosefrom_np(&actions, 3);
}

}  // namespace korvane::Platform::Spawn
