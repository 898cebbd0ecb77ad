// The camera's port operations over a serial port the caller owns (the ISerial object a GenICam
// runtime hands in), so that the camera session runs unchanged over it: the entry-point table of
// CCLSerial is filled with entries that call the object. The serial reference the session passes
// to them is this port itself, which holds the caller's present object and remembers how its
// line fared: the driver's session ignores the statuses of its writes, the register map must not.
#pragma once

#include "CCLPort.h"
#include "KvCLProtocol.h"

#include <cstdint>

class GcCallerPort : public CCLPort {
public:
    // Read, write, flush and the two baud-rate entries call the object. The port has no open or
    // close (the caller owns the line) and no port queries. The interface has no flush: the flush
    // entry drains, reading byte by byte what has already arrived (GcDrain).
    explicit GcCallerPort(ISerial* serial);

    // The serial reference the session passes to the port operations: the port itself.
    hSerRef Reference() { return this; }
    // A runtime may hand in a new object with every call; the next operations go to it.
    void Use(ISerial* serial) { m_serial = serial; }
    ISerial* Serial() const { return m_serial; }

    // The first failed status of a read or write of the session since the last call (0 when the
    // line did all it was asked), and the count starts again. A drain's reads do not count.
    int32_t TakeLineStatus();
    // Reads and throws away what arrives within quietMs of the last byte, at most kMaxDrain
    // bytes; returns the count thrown away. quietMs 0: only what has already arrived.
    uint32_t Drain(uint32_t quietMs);
    // Bytes the flushes of the session have thrown away since the last call (a reply longer
    // than the read that asked for it leaves its tail for the next flush).
    uint32_t TakeDiscarded();

    static constexpr uint32_t kMaxDrain = 4096; // a line that never stops is not drained forever

    // The entries' state, reached through the serial reference.
    ISerial* m_serial;
    int32_t m_lineStatus = CL_ERR_NO_ERR;
    uint32_t m_discarded = 0;
};
