// The source the tests' shared precompiled header is made with (see the
// top-level CMakeLists.txt); it adds nothing of its own.
