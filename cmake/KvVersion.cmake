# The kit's version: one place for every binary's version resource, the header and the docs.
set(KV_VERSION_MAJOR 1)
set(KV_VERSION_MINOR 4)
set(KV_VERSION_PATCH 7)
set(KV_VERSION_BUILD 0)
set(KV_VERSION "${KV_VERSION_MAJOR}.${KV_VERSION_MINOR}.${KV_VERSION_PATCH}.${KV_VERSION_BUILD}")
