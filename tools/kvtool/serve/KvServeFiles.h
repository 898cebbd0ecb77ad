// The files the server reads and writes for corrections: only those in the one folder the user
// named at start (`kvtool serve --files DIR`), by a plain name. A name with a folder part, "." or
// "..", a link, or anything but a regular file is refused: the API gives no way to reach, list
// or probe the rest of the machine.
#ifndef KV_SERVE_FILES_H
#define KV_SERVE_FILES_H

#include "KvToolJson.h"

#include <string>

class KvServeFiles {
public:
    explicit KvServeFiles(std::string folder) : m_folder(std::move(folder)) {}
    bool Enabled() const { return !m_folder.empty(); }
    const std::string& Folder() const { return m_folder; }

    // The path of an existing regular file `name` of the folder, else "" and *why.
    std::string Input(const std::string& name, std::string* why) const;
    // The path `name` of the folder to write: a new file, or with `replace` an existing regular
    // file; else "" and *why.
    std::string Output(const std::string& name, bool replace, std::string* why) const;
    // The regular files of the folder: name and size, in name order.
    KvJson List() const;

private:
    bool PlainName(const std::string& name, std::string* why) const;
    std::string m_folder;
};

#endif
