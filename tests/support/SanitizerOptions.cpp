// The sanitizers' settings for every test program of an instrumented build,
// compiled in so that a test run straight from the build folder behaves as
// one run by CTest.
extern "C"
{
    const char* __asan_default_options();
    const char* __ubsan_default_options();
    const char* __lsan_default_suppressions();
    const char* __tsan_default_options();

    // The leak checker's record of each thread's dynamic TLS keeps a block of a
    // plug-in that has been unloaded, whose bounds it then reads as garbage and
    // stops on. Without it, the leak check does not scan those blocks: a leak
    // is never hidden by that, at worst one more is reported.
    const char* __asan_default_options()
    {
        return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0";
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
