// Leak-checker suppressions for the libraries under the platform layer. Read
// by LeakSanitizer in sanitizer builds; an unused function otherwise.
//
// - libdbus: SDL opens D-Bus when a subsystem starts and, by design, never
//   calls dbus_shutdown, so the library's global blocks stay allocated.
//
// Another module needing suppressions adds lines here (there can be only one
// definition of this function per program).

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
