// Prints every open file descriptor above 2, one a line: what a started tool inherited.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main() {
    for (int fd = 3; fd < 4096; ++fd)
        if (fcntl(fd, F_GETFD) != -1) std::printf("%d\n", fd);
    return 0;
}
