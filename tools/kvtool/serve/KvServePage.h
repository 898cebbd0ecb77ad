// The panel's files (HTML, script, style), built into kvtool from tools/kvtool/serve/www so that
// the kit carries them inside the one program.
#ifndef KV_SERVE_PAGE_H
#define KV_SERVE_PAGE_H

#include <string>

struct KvServePageFile {
    const char* path; // "/index.html"
    const char* type; // its Content-Type
    const char* content;
};

// The file served at `path`, or null.
const KvServePageFile* KvServeFindPageFile(const std::string& path);

#endif
