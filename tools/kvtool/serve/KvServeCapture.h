// Runs one of kvtool's subcommands inside the server and keeps what it prints: the subcommands
// (selftest, doctor, correct) write their report on stdout and their warnings on stderr, and the
// server hands both to the client instead of its own console.
#ifndef KV_SERVE_CAPTURE_H
#define KV_SERVE_CAPTURE_H

#include "KvTool.h"

#include <string>

struct KvServeCaptured {
    int code = kExitFailure; // the subcommand's exit code
    KvJson document;         // its --json document on stdout, null when stdout held none
    std::string warnings;    // what it wrote on stderr ("kvtool: warning: ..." lines)
};

// Runs `subcommand` with options.json set; its output goes through files in `workFolder`. Only
// the driver thread calls this: the standard streams are the process's, and nothing else of the
// server writes to them while it runs.
KvServeCaptured KvServeRunCaptured(int (*subcommand)(const KvToolOptions&), KvToolOptions options,
                                   const std::string& workFolder);

#endif
