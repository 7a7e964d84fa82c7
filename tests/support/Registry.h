#pragma once
// What a PipeWire daemon's registry lists right now, read the way every
// client sees it: one connection of our own, the globals, one round trip.
// The one way the tests look for nodes, clients and links.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

using Properties = std::map<std::string, std::string>;

struct RegistryObject {
    uint32_t id = 0;
    std::string type;  // the interface without its prefix: "Node", "Client", "Link", ...
    Properties props;
    std::string linkState;  // links only: "active", "paused", ... as pw_link_state_as_string says
};

// Every global of the daemon behind `runtimeDir` (the session's when empty);
// empty when none answered within 5 s.
std::vector<RegistryObject> registryObjects(const std::string& runtimeDir = "");

// The nodes: node.name -> its properties.
std::map<std::string, Properties> listNodes(const std::string& runtimeDir = "");

// Whether the daemon lists a node of that name.
bool nodeListed(const std::string& name, const std::string& runtimeDir = "");

// Waits until a node of that name is in the registry. A receiver connected
// before its target exists is linked by WirePlumber to any other video source
// meanwhile, so tests that may run side by side connect after this.
bool waitForNode(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(3),
                 const std::string& runtimeDir = "");

// The application names of the clients that the process `pid` has on the daemon.
std::vector<std::string> clientsOf(pid_t pid, const std::string& runtimeDir = "");

// Whether the process `pid` has a node of that name and media class linked, and
// the link active, to the node named `sink`.
bool streamLinked(pid_t pid, const std::string& stream, const std::string& mediaClass, const std::string& sink,
                  const std::string& runtimeDir = "");

}  // namespace testsupport
