// The feature table as docs/genicam.md shows it (a Markdown table); a test keeps the page and the
// table the library runs on the same.
#pragma once

#include <string>

std::string GcFeatureTableMarkdown();
