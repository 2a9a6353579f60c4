#pragma once

#include <cstdlib>
#include <string>

// Every test program runs with its own empty home and temporary folders, so
// that nothing a test does reaches the real user's presets or settings.
inline void useFreshUserFolders()
{
    std::string home = "/tmp/trevanta-test-home-XXXXXX";
    std::string temp = "/tmp/trevanta-test-temp-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    if (mkdtemp (temp.data()) != nullptr)
        setenv ("TMPDIR", temp.c_str(), 1);
}
