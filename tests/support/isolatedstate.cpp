// Compiled into every test program: the journal of runs that the programs and the brimwell-cli
// they start keep goes to a folder of the test's own, never to the user's state folder.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct IsolatedState
{
    IsolatedState()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimwell-state-XXXXXX");
        if (::mkdtemp(pattern.data())) {
            folder = pattern;
            ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
        }
    }
    ~IsolatedState()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
};

const IsolatedState isolatedState;

} // namespace
