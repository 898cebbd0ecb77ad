// The discovery probe of one port: is there a camera of the family, and what is it.
#pragma once

#include "CCLPort.h"
#include "Kvcore.h"

#include <cstdint>

// Probes the port portIndex of the bound serial library (serialRef open): fills the whole
// 180-byte descriptor and returns CL_PORT_OK when a camera of the family answered with its
// information block; CL_PORT_FAILED otherwise (the descriptor's content is then unspecified). The key base and grabber
// tag come from the library's file name. *readStatus and *replyBytes (when not null) receive
// what the information block's read came back with (ReadInfoBlock), to tell a port without a
// camera from a wrong signature or a reply cut short.
int32_t ProbePort(CCLPort& port, hSerRef serialRef, uint32_t portIndex, const char* dllFileName,
                  KvCameraDescriptor* descriptor, int32_t* readStatus = nullptr, uint32_t* replyBytes = nullptr);
