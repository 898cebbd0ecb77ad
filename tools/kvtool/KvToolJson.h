// kvtool's JSON output: one document per run on stdout, always valid UTF-8.
#ifndef KV_TOOL_JSON_H
#define KV_TOOL_JSON_H

#include <nlohmann/json.hpp>

#include <string>

// Keys keep the order they were added in, so the output reads like the text report.
using KvJson = nlohmann::ordered_json;

// Prints `document` and a newline on stdout. Its strings are taken as the system gave them (paths,
// file names, a serial library's words, the loader's reasons) and converted to UTF-8 here, in one
// place, whatever subcommand built them.
void KvToolPrintJson(const KvJson& document);
// The same on one line, for outputs that are a stream of documents (kvtool watch), flushed so
// that a reader sees each line as it comes.
void KvToolPrintJsonLine(const KvJson& document);

#endif
