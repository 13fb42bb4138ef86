#include <cstdio>

int main() {
    // The window and the browser door come with the platform layer; until then the program
    // only says so, so that `scripts/run` already exercises the whole build.
    std::puts("ruvek: the window is not built yet");
    return 0;
}
