// The AddressSanitizer settings of these tests: a memory fault ends the test that made it; what the
// toolkit still holds when the process exits is no fault of the program's, so leaks are not looked for.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
