// Stands in for the default browser in the Wine prefix of the smoke tests:
// https addresses open with this program, which appends "browser <address>"
// to the file named by REMOTE_URL_RECEIVER_LOG.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* path = std::getenv("REMOTE_URL_RECEIVER_LOG");
    FILE* log = path ? std::fopen(path, "ab") : nullptr;
    if (!log)
        return 1;
    std::fprintf(log, "browser %s\n", argc > 1 ? argv[1] : "");
    std::fclose(log);
    return 0;
}
