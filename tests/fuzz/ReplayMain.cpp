// Feeds stored inputs through a fuzz target once each, for builds without
// libFuzzer: every argument is a file or a folder of files (in name order).
// A fault shows as a crash or a sanitizer report, as under the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
std::vector<uint8_t> readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
}

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const fs::path arg (argv[i]);
        if (fs::is_directory (arg))
        {
            for (const auto& entry : fs::directory_iterator (arg))
                if (entry.is_regular_file())
                    inputs.push_back (entry.path());
        }
        else if (fs::is_regular_file (arg))
        {
            inputs.push_back (arg);
        }
        else
        {
            std::fprintf (stderr, "no such file or folder: %s\n", argv[i]);
            return 1;
        }
    }

    if (inputs.empty())
    {
        std::fprintf (stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 1;
    }

    std::sort (inputs.begin(), inputs.end());
    for (const auto& path : inputs)
    {
        std::printf ("%s\n", path.filename().c_str());
        std::fflush (stdout);
        const auto bytes = readFile (path);
        LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
    }

    std::printf ("%zu inputs replayed\n", inputs.size());
    return 0;
}
