// The last answer of each camera read (information, parameters, status) that `kvtool serve`
// gave, kept so that a read while the driver thread is busy with long work answers at once with
// it, marked with its age, instead of waiting for the work to end. Any thread, under its lock.
#ifndef KV_SERVE_LAST_READS_H
#define KV_SERVE_LAST_READS_H

#include "KvToolJson.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class KvServeLastReads {
public:
    struct Reading {
        KvJson body;
        std::chrono::steady_clock::time_point at;
    };

    void Keep(const std::string& what, uint32_t key, const KvJson& body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readings[{what, key}] = Reading{body, std::chrono::steady_clock::now()};
    }
    // False when that read was never answered.
    bool Last(const std::string& what, uint32_t key, Reading* reading) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_readings.find({what, key});
        if (found == m_readings.end())
            return false;
        *reading = found->second;
        return true;
    }
    // A camera closed, or rediscovered, may come back with other values: its readings go.
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readings.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, uint32_t>, Reading> m_readings;
};

#endif
