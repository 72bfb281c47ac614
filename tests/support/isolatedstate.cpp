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
            // Like /tmp: the tests that run brimwell-cli as another user keep its journal too.
            std::filesystem::permissions(folder,
                std::filesystem::perms::all | std::filesystem::perms::sticky_bit,
                std::filesystem::perm_options::replace);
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
