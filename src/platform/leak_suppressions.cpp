// The leaks LeakSanitizer is to let pass in the sanitizer build: the desktop libraries this
// layer starts keep what they build at start-up for the life of the process and free none of it
// at exit (fontconfig's font set, WebKit's JavaScript engine, D-Bus's connection buffers), and
// every test or program that starts them would fail its exit on their bytes alone. Each line
// names the library the leaked block was allocated in, so a block our own code allocates and
// drops still fails. The build links this in whenever it links the platform (CMakeLists.txt);
// other builds compile it to nothing.
#if defined(__SANITIZE_ADDRESS__)

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libjavascriptcoregtk\n"
           "leak:libdbus-1.so\n";
}

#endif
