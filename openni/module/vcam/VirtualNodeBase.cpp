/*
 * Keeps a process-wide list of live map nodes under one mutex and answers OpenNI's viewpoint and
 * frame sync requests from it. enlist() must run before a node can be recognised as a partner; the
 * destructor takes it out again. isPartner() turns an OpenNI node into a list entry by context and
 * name and accepts only the other stream. A pairing is stored as a name on both sides, and
 * setSyncedWith() writes the two together.
 */
#include "VirtualNodeBase.h"

#include <XnCppWrapper.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace vcam {

namespace {

// Every live map node of this library, so that a node can find its partner by context and name.
struct Registry {
    struct Entry {
        VirtualNodeBase* node;
        XnContext* context;
        std::string name;
    };
    std::mutex lock;
    std::vector<Entry> entries;

    // The result points into the vector, so it holds only until the next push_back or erase: use
    // it before letting go of the lock.
    Entry* find(XnContext* context, const std::string& name) {  // callers hold lock
        for (Entry& e : entries) {
            if (e.context == context && e.name == name) return &e;
        }
        return nullptr;
    }
};

// Never destroyed: a program that ends with exit() may have OpenNI destroy its nodes after static
// objects are gone.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// The context a node of any module belongs to, for comparison only.
XnContext* contextOf(xn::ProductionNode& node) {
    // This call adds a reference to the context, which has to be given back or the context would
    // never be freed.
    XnContext* context = xnGetRefContextFromNodeHandle(node.GetHandle());
    if (context) xnContextRelease(context);  // the node keeps it alive
    return context;
}

}  // namespace

VirtualNodeBase::VirtualNodeBase(Stream stream, const char* kind) : kind_(kind), stream_(stream) {}

VirtualNodeBase::~VirtualNodeBase() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it =
        std::find_if(r.entries.begin(), r.entries.end(), [this](const Registry::Entry& e) { return e.node == this; });
    if (it == r.entries.end()) return;
    r.entries.erase(it);
    for (Registry::Entry& e : r.entries) {
        // Without this the surviving node would go on reporting frame sync with a destroyed one,
        // and would refuse a change of frame rate. No event is raised here.
        if (e.context == context_ && e.node->syncedWith_ == name_) e.node->syncedWith_.clear();
    }
}

void VirtualNodeBase::enlist(XnContext* context, const char* instanceName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    context_ = context;
    name_ = instanceName ? instanceName : "";
    for (const Registry::Entry& e : r.entries) {
        // Nodes of one context share one Pair: the first keeps the one it was built with, later
        // ones drop theirs for it. Entries of the same context already agree, so it does not
        // matter which one is read last.
        if (e.context == context) pair_ = e.node->pair_;
    }
    r.entries.push_back({this, context, name_});
}

XnStatus VirtualNodeBase::refuse(XnStatus status, const std::string& what) const {
    std::fprintf(stderr, "virtual camera: %s\n", what.c_str());
    return status;
}

// A null name is printed as an empty one, since appending a null pointer to a std::string is
// undefined.
XnStatus VirtualNodeBase::refuseProperty(const char* name) const {
    return refuse(XN_STATUS_NO_SUCH_PROPERTY, std::string("setting the ") + kind_ + " property " + (name ? name : "") +
                                                  " refused: the virtual camera has no settable property");
}

// The other stream's node of the virtual camera in this node's context.
bool VirtualNodeBase::isPartner(xn::ProductionNode& other, std::string* why) {
    // An invalid node leaves name null, which skips both lookups and ends in the "(no node)"
    // message.
    const char* name = other.IsValid() ? other.GetName() : nullptr;
    XnContext* context = name ? contextOf(other) : nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const Registry::Entry* entry = name ? r.find(context, name) : nullptr;
    // The lookup uses the other node's own context, so a listed node from elsewhere is still found
    // and gets its own message, even if its name also exists here.
    if (entry && context == context_) {
        // Two nodes of the same stream are no pair, and neither is a node with itself.
        if (entry->node->stream_ != stream_) return true;
        if (why) *why = std::string(name) + " is a " + kind_ + " node itself";
        return false;
    }
    if (why) {
        *why = std::string(name ? name : "(no node)") +
               (entry ? " is a virtual camera node of another context" : " is not a node of the virtual camera");
    }
    return false;
}

XnBool VirtualNodeBase::IsViewPointSupported(xn::ProductionNode& other) { return isPartner(other); }

XnStatus VirtualNodeBase::SetViewPoint(xn::ProductionNode& other) {
    std::string why;
    if (isPartner(other, &why)) return XN_STATUS_OK;  // it already is
    return refuse(XN_STATUS_NOT_IMPLEMENTED, std::string("the ") + kind_ + " node cannot take the viewpoint of " + why);
}

XnBool VirtualNodeBase::IsViewPointAs(xn::ProductionNode& other) { return isPartner(other); }

XnBool VirtualNodeBase::CanFrameSyncWith(xn::ProductionNode& other) {
    // isPartner() has released the mutex by the time it returns. It must, because std::mutex
    // cannot be locked twice by one thread, and so the entry is looked up afresh below.
    if (!isPartner(other)) return FALSE;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const Registry::Entry* entry = r.find(context_, other.GetName());
    return entry && entry->node->fps() == fps();
}

XnStatus VirtualNodeBase::FrameSyncWith(xn::ProductionNode& other) {
    std::string why;
    if (!isPartner(other, &why)) {
        return refuse(XN_STATUS_NOT_IMPLEMENTED, std::string("the ") + kind_ + " node cannot frame sync with " + why);
    }
    // Depth at 60 fps and colour at 30 fps are partners but fail here.
    if (!CanFrameSyncWith(other)) {
        return refuse(XN_STATUS_INVALID_OPERATION, std::string("frame sync of the ") + kind_ + " node at " +
                                                       std::to_string(fps()) + " fps with " + other.GetName() +
                                                       " needs both at the same rate");
    }
    setSyncedWith(other.GetName());
    return XN_STATUS_OK;
}

XnStatus VirtualNodeBase::StopFrameSyncWith(xn::ProductionNode& other) {
    // Stopping a pairing that does not exist changes nothing and still succeeds.
    if (other.IsValid() && contextOf(other) == context_ && syncedWith_ == other.GetName()) setSyncedWith("");
    return XN_STATUS_OK;
}

XnBool VirtualNodeBase::IsFrameSyncedWith(xn::ProductionNode& other) {
    return other.IsValid() && !syncedWith_.empty() && contextOf(other) == context_ && syncedWith_ == other.GetName();
}

// Both nodes of the pair hold the pairing and tell their listeners.
void VirtualNodeBase::setSyncedWith(const std::string& name) {
    VirtualNodeBase* partner = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        // An empty name means stop. The partner is then known only by the old syncedWith_, so it
        // has to be found before that string is overwritten.
        const std::string& partnerName = name.empty() ? syncedWith_ : name;
        if (Registry::Entry* entry = r.find(context_, partnerName)) partner = entry->node;
        syncedWith_ = name;
        if (partner) partner->syncedWith_ = name.empty() ? "" : name_;
    }
    // Raised outside the locked block: a handler that calls CanFrameSyncWith() would otherwise try
    // to lock the mutex its own thread holds.
    frameSyncChanged_.raise();
    if (partner) partner->frameSyncChanged_.raise();
}

}  // namespace vcam
