// Linked into the LV2 manifest helper of an AddressSanitizer build. The helper
// is a build step that loads the plug-in to describe it and unloads it again,
// so a leak report at its exit names only libraries already gone and fails
// the build; the plug-in's own leaks are checked where the tests load it.
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
