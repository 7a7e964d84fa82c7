/*
 * Lists a PipeWire daemon's globals through a short-lived connection driven on the calling thread.
 * It uses its own loop, context and core, records each global, and binds links to learn their
 * state. Two sync round trips under a shared 5 s deadline bound the run, and then everything is
 * torn down. The other functions filter that one snapshot into nodes by name, the clients of a
 * pid, or an active link between a pid's stream and a named sink.
 */
#include "Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

#include <pipewire/pipewire.h>

#include "ChildProcess.h"

namespace testsupport {

namespace {

// The lister's own client is recognised by this name together with this process's pid.
constexpr const char* kListerName = "registry-lister";

// State that the callbacks share while the loop runs on the calling thread.
struct Listing {
    std::vector<RegistryObject> objects;
    pw_registry* registry = nullptr;
    // The links, bound for their state (the registry's properties do not carry it).
    struct Link {
        Listing* listing = nullptr;
        // An index rather than a pointer, because `objects` may reallocate as more globals arrive.
        std::size_t index = 0;
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
    };
    std::vector<std::unique_ptr<Link>> links;
    // Only the done event carrying this sequence number ends a round trip.
    int pending = -1;  // the sequence number of the round trip waited for
    bool done = false;
    bool failed = false;
};

void onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
    auto* listing = static_cast<Listing*>(data);
    RegistryObject object;
    object.id = id;
    const std::string prefix = "PipeWire:Interface:";
    // Strips the interface prefix, for example "PipeWire:Interface:Node" to "Node"; other types
    // are kept whole.
    object.type = std::strncmp(type, prefix.c_str(), prefix.size()) == 0 ? type + prefix.size() : type;
    if (props != nullptr) {
        const spa_dict_item* item;
        spa_dict_for_each(item, props) object.props[item->key] = item->value ? item->value : "";
    }
    // Not the lister's own connection.
    if (object.type == "Client" && object.props[PW_KEY_APP_NAME] == kListerName &&
        object.props[PW_KEY_SEC_PID] == std::to_string(getpid()))
        return;
    listing->objects.push_back(std::move(object));
    // Only links are bound, because their state is not among the registry properties.
    if (std::strcmp(type, PW_TYPE_INTERFACE_Link) != 0) return;
    auto link = std::make_unique<Listing::Link>();
    link->listing = listing;
    link->index = listing->objects.size() - 1;
    link->proxy = static_cast<pw_proxy*>(pw_registry_bind(listing->registry, id, PW_TYPE_INTERFACE_Link,
                                                          PW_VERSION_LINK, 0));
    // When the bind fails, the link is listed with an empty linkState.
    if (link->proxy == nullptr) return;
    static const pw_link_events events = [] {
        pw_link_events e{};
        e.version = PW_VERSION_LINK_EVENTS;
        e.info = [](void* data, const pw_link_info* info) {
            auto* link = static_cast<Listing::Link*>(data);
            // Each info event overwrites the state with the latest one.
            link->listing->objects[link->index].linkState = pw_link_state_as_string(info->state);
        };
        return e;
    }();
    pw_link_add_listener(reinterpret_cast<pw_link*>(link->proxy), &link->listener, &events, link.get());
    listing->links.push_back(std::move(link));
}

}  // namespace

std::vector<RegistryObject> registryObjects(const std::string& runtimeDir) {
    pw_init(nullptr, nullptr);
    Listing listing;
    pw_loop* loop = pw_loop_new(nullptr);
    // With no loop there is nothing to run, so the list is empty.
    if (loop == nullptr) return {};
    pw_context* context = pw_context_new(loop, nullptr, 0);
    pw_core* core = nullptr;
    if (context != nullptr) {
        // The app name lets onGlobal skip this connection's own client.
        pw_properties* props = pw_properties_new(PW_KEY_APP_NAME, kListerName, nullptr);
        // An absolute path names the daemon's socket itself.
        if (!runtimeDir.empty()) pw_properties_set(props, PW_KEY_REMOTE_NAME, (runtimeDir + "/pipewire-0").c_str());
        core = pw_context_connect(context, props, 0);
    }
    if (core != nullptr) {
        spa_hook coreListener{}, registryListener{};
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = [](void* data, uint32_t id, int seq) {
                auto* listing = static_cast<Listing*>(data);
                // A done event for any other id or sequence is ignored.
                if (id == PW_ID_CORE && seq == listing->pending) listing->done = true;
            };
            e.error = [](void* data, uint32_t id, int, int, const char*) {
                // A core error ends both trips, and the result is empty.
                if (id == PW_ID_CORE) static_cast<Listing*>(data)->failed = true;
            };
            return e;
        }();
        static const pw_registry_events registryEvents = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = onGlobal;
            return e;
        }();
        pw_core_add_listener(core, &coreListener, &coreEvents, &listing);
        listing.registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(listing.registry, &registryListener, &registryEvents, &listing);

        // Two round trips: the registry lists every global before it answers
        // the first; the links bound meanwhile tell their state before the second.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pw_loop_enter(loop);
        for (int trip = 0; trip < 2 && !listing.failed; ++trip) {
            listing.done = false;
            // The sequence is stored before iterating so the done callback can match it.
            listing.pending = pw_core_sync(core, PW_ID_CORE, 0);
            while (!listing.done && !listing.failed && std::chrono::steady_clock::now() < end) {
                // Each iteration waits at most 50 ms, so the deadline is checked often.
                pw_loop_iterate(loop, 50);
            }
            // The deadline covers both trips together, so the whole listing gets at most 5 s.
            if (!listing.done) listing.failed = true;
        }
        pw_loop_leave(loop);

        // Teardown goes link listeners and proxies first, then the registry, then the core, and
        // finally the context and loop.
        for (auto& link : listing.links) {
            spa_hook_remove(&link->listener);
            pw_proxy_destroy(link->proxy);
        }
        spa_hook_remove(&registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(listing.registry));
        spa_hook_remove(&coreListener);
        pw_core_disconnect(core);
    } else {
        listing.failed = true;
    }
    if (context) pw_context_destroy(context);
    pw_loop_destroy(loop);
    // A failed listing returns nothing rather than a partial list.
    if (listing.failed) listing.objects.clear();
    return listing.objects;
}

std::map<std::string, Properties> listNodes(const std::string& runtimeDir) {
    std::map<std::string, Properties> nodes;
    for (RegistryObject& object : registryObjects(runtimeDir)) {
        const auto name = object.props.find(PW_KEY_NODE_NAME);
        // Nodes without node.name are skipped, and when two share a name the later one's
        // properties win.
        if (object.type == "Node" && name != object.props.end()) nodes[name->second] = std::move(object.props);
    }
    return nodes;
}

bool nodeListed(const std::string& name, const std::string& runtimeDir) {
    return listNodes(runtimeDir).count(name) != 0;
}

bool waitForNode(const std::string& name, std::chrono::milliseconds timeout, const std::string& runtimeDir) {
    // Polls every 10 ms, and each poll opens a new connection.
    return waitUntil([&] { return nodeListed(name, runtimeDir); }, timeout, std::chrono::milliseconds(10));
}

namespace {

std::string property(const RegistryObject& object, const char* key) {
    const auto found = object.props.find(key);
    // A missing key reads as an empty string.
    return found == object.props.end() ? "" : found->second;
}

}  // namespace

std::vector<std::string> clientsOf(pid_t pid, const std::string& runtimeDir) {
    std::vector<std::string> names;
    for (const RegistryObject& object : registryObjects(runtimeDir)) {
        if (object.type == "Client" && property(object, PW_KEY_SEC_PID) == std::to_string(pid))
            names.push_back(property(object, PW_KEY_APP_NAME));
    }
    return names;
}

bool streamLinked(pid_t pid, const std::string& stream, const std::string& mediaClass, const std::string& sink,
                  const std::string& runtimeDir) {
    // All three passes read this one snapshot.
    const auto objects = registryObjects(runtimeDir);
    const auto has = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<std::string> clients, streams, sinks;
    for (const RegistryObject& o : objects) {
        // Ids are kept as strings because client.id and the link's node ids are compared as
        // property strings.
        if (o.type == "Client" && property(o, PW_KEY_SEC_PID) == std::to_string(pid))
            clients.push_back(std::to_string(o.id));
    }
    for (const RegistryObject& o : objects) {
        if (o.type != "Node") continue;
        const std::string name = property(o, PW_KEY_NODE_NAME);
        // Any node with the sink's name counts, whoever owns it.
        if (name == sink) sinks.push_back(std::to_string(o.id));
        // The stream must match both name and media class and belong to one of the pid's clients.
        if (name == stream && property(o, PW_KEY_MEDIA_CLASS) == mediaClass &&
            has(clients, property(o, PW_KEY_CLIENT_ID)))
            streams.push_back(std::to_string(o.id));
    }
    for (const RegistryObject& o : objects) {
        // Only an active link from one of those streams to one of those sinks counts.
        if (o.type == "Link" && o.linkState == "active" && has(streams, property(o, PW_KEY_LINK_OUTPUT_NODE)) &&
            has(sinks, property(o, PW_KEY_LINK_INPUT_NODE)))
            return true;
    }
    return false;
}

}  // namespace testsupport
