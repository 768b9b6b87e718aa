#pragma once
// What the runner hands to the engine: the bundle's files in data\ (relative
// to the executable's folder) and the command-line arguments.
#include <string>
#include <vector>

struct Project
{
    std::string assetsPath;
    std::string icuDataPath;
    std::string modulePath;
    std::vector<std::string> arguments;  // UTF-8, after the program name

    // The project of the bundle folder `dataFolder` ("data").
    static Project fromFolder(const std::string& dataFolder)
    {
        return Project{dataFolder + "\\assets", dataFolder + "\\icudtl.dat", dataFolder + "\\app.dll", {}};
    }
};
