// sorrelind-dbbuild: the publisher's database builder.
//
//   sorrelind-dbbuild SOURCE_DIR OUTPUT_FILE [--sequence N] [--date TEXT] [--sign KEY_FILE]
//
// Reads the list files and version.txt of SOURCE_DIR and writes the scrambled database or
// update file. --sequence and --date override the values of version.txt (an update file needs a
// sequence the running copies have not seen). --sign signs the file with the publisher's
// Ed25519 private key in KEY_FILE: the program installs no update without that signature. The
// database shipped with the program is not signed.

#include "tools/DatabaseBuilder.h"
#include "tools/UpdateSigner.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    std::string sourceDir, output, sequence, date, keyFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sequence" && i + 1 < argc)
            sequence = argv[++i];
        else if (arg == "--date" && i + 1 < argc)
            date = argv[++i];
        else if (arg == "--sign" && i + 1 < argc)
            keyFile = argv[++i];
        else if (sourceDir.empty())
            sourceDir = arg;
        else if (output.empty())
            output = arg;
        else
            sourceDir.clear(), i = argc; // too many arguments: show the usage
    }
    if (sourceDir.empty() || output.empty()) {
        std::cerr << "usage: sorrelind-dbbuild SOURCE_DIR OUTPUT_FILE [--sequence N] [--date TEXT] "
                     "[--sign KEY_FILE]\n";
        return 2;
    }
    try {
        tools::DatabaseSources sources = tools::ReadDatabaseSources(sourceDir);
        if (!sequence.empty())
            sources.sequence = sequence;
        if (!date.empty())
            sources.date = date;
        std::string file = tools::BuildDatabaseFile(sources);
        if (!keyFile.empty())
            file = tools::SignUpdateFile(file, keyFile);
        const std::string temporary = output + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(file.data(), static_cast<std::streamsize>(file.size()));
            if (!out.flush())
                throw tools::BuildError("cannot write " + temporary);
        }
        if (std::rename(temporary.c_str(), output.c_str()) != 0)
            throw tools::BuildError("cannot replace " + output);
    } catch (const std::exception& e) {
        std::cerr << "sorrelind-dbbuild: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
