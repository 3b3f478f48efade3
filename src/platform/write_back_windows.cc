/*
 * Implements each operation as a no-op, so callers need no platform check.
 */
#include "platform/write_back.h"

namespace platform {

WriteBackStarter::~WriteBackStarter() = default;

void WriteBackStarter::Start(const std::filesystem::path&) {}

void WriteBackStarter::Drain() {}

}  // namespace platform
