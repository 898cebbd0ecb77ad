// The camera's port operations over a serial port the caller owns (the ISerial object a GenICam
// runtime hands in), so that the camera session runs unchanged over it: the entry-point table of
// CCLSerial is filled with entries that call the object, and the serial reference the session
// passes to them is the object itself.
#pragma once

#include "CCLPort.h"
#include "KvCLProtocol.h"

class GcCallerPort : public CCLPort {
public:
    // Read, write and the two baud-rate entries call the object. The port has no open or close
    // (the caller owns the line), no flush (the interface has none: each reply is read by count)
    // and no port queries.
    GcCallerPort();

    // The serial reference of a caller's port: the object itself.
    static hSerRef Reference(ISerial* serial) { return serial; }
};
