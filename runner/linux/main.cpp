// The Linux launcher: finds data/ beside the executable, loads the
// application module from there and runs it. Nothing else.
#include "module_api.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string executableDir()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // A failed readlink gives -1, and the current directory then stands in.
    if (n <= 0)
        return ".";
    // readlink adds no terminating zero, so the returned length bounds the string.
    std::string s(path, std::size_t(n));
    const auto slash = s.rfind('/');
    // /opt/remote/run gives /opt/remote; /run gives an empty string, which main still turns into
    // /data.
    return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dataDir = executableDir() + "/data";
    const std::string modulePath = dataDir + "/app.so";
    // RTLD_NOW binds the module's undefined functions here, so a missing one is reported below
    // rather than ending the program at its first call.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "remote: cannot load the application module %s: %s\n", modulePath.c_str(), dlerror());
        return 1;
    }
    using RunFn = decltype(&remote_module_run);
    auto run = reinterpret_cast<RunFn>(dlsym(module, "remote_module_run"));
    if (!run) {
        std::fprintf(stderr, "remote: %s has no entry point remote_module_run\n", modulePath.c_str());
        return 1;
    }
    // With argc 0 the range is empty; adding 1 would start it past its end.
    std::vector<const char*> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run(dataDir.c_str(), int(args.size()), args.data());
}
