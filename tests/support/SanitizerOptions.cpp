// The sanitizers' settings for every test program of an instrumented build,
// compiled in so that a test run straight from the build folder behaves as
// one run by CTest.
extern "C"
{
    const char* __asan_default_options();
    const char* __ubsan_default_options();
    const char* __lsan_default_suppressions();
    const char* __tsan_default_options();

    const char* __asan_default_options()
    {
        return "detect_leaks=1:check_initialization_order=1:strict_init_order=1";
    }

    const char* __ubsan_default_options()
    {
        return "print_stacktrace=1:halt_on_error=1";
    }

    // The constructors of the libraries JUCE loads for WebKitGTK allocate for the
    // life of the process, and the libraries are unloaded before the leak check.
    const char* __lsan_default_suppressions()
    {
        return "leak:juce::WebKitSymbols::WebKitSymbols\n";
    }

    const char* __tsan_default_options()
    {
        return "halt_on_error=1:second_deadlock_stack=1";
    }
}
