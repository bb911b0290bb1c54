#include "VirtualNodeBase.h"

#include <XnCppWrapper.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace vcam {

namespace {

// Every live map node of this library, so that a node can find its partner by name.
struct Registry {
    std::mutex lock;
    std::vector<VirtualNodeBase*> nodes;
    std::vector<std::string> names;
};

// Never destroyed: a program that ends with exit() may have OpenNI destroy its nodes after static
// objects are gone.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

VirtualNodeBase::VirtualNodeBase(Stream stream, const char* kind) : kind_(kind), stream_(stream) {}

VirtualNodeBase::~VirtualNodeBase() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = std::find(r.nodes.begin(), r.nodes.end(), this);
    if (it == r.nodes.end()) return;
    r.names.erase(r.names.begin() + (it - r.nodes.begin()));
    r.nodes.erase(it);
    for (VirtualNodeBase* node : r.nodes) {
        if (node->syncedWith_ == name_) node->syncedWith_.clear();
    }
}

void VirtualNodeBase::setName(const char* instanceName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    name_ = instanceName ? instanceName : "";
    r.nodes.push_back(this);
    r.names.push_back(name_);
}

XnStatus VirtualNodeBase::refuse(XnStatus status, const std::string& what) const {
    std::fprintf(stderr, "virtual camera: %s\n", what.c_str());
    return status;
}

XnStatus VirtualNodeBase::refuseProperty(const char* name) const {
    return refuse(XN_STATUS_NO_SUCH_PROPERTY, std::string("setting the ") + kind_ + " property " + (name ? name : "") +
                                                  " refused: the virtual camera has no settable property");
}

// The other stream's node of the virtual camera (any of this library's nodes: there is one room
// and one camera position in the process).
bool VirtualNodeBase::isPartner(xn::ProductionNode& other, std::string* why) {
    const char* name = other.IsValid() ? other.GetName() : nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (size_t i = 0; name && i < r.nodes.size(); ++i) {
        if (r.names[i] != name) continue;
        if (r.nodes[i]->stream_ != stream_) return true;
        if (why) *why = std::string(name) + " is a " + kind_ + " node itself";
        return false;
    }
    if (why) *why = std::string(name ? name : "(no node)") + " is not a node of the virtual camera";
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
    if (!isPartner(other)) return FALSE;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (size_t i = 0; i < r.nodes.size(); ++i) {
        if (r.names[i] == other.GetName()) return r.nodes[i]->fps() == fps();
    }
    return FALSE;
}

XnStatus VirtualNodeBase::FrameSyncWith(xn::ProductionNode& other) {
    std::string why;
    if (!isPartner(other, &why)) {
        return refuse(XN_STATUS_NOT_IMPLEMENTED, std::string("the ") + kind_ + " node cannot frame sync with " + why);
    }
    if (!CanFrameSyncWith(other)) {
        return refuse(XN_STATUS_INVALID_OPERATION, std::string("frame sync of the ") + kind_ + " node at " +
                                                       std::to_string(fps()) + " fps with " + other.GetName() +
                                                       " needs both at the same rate");
    }
    setSyncedWith(other.GetName());
    return XN_STATUS_OK;
}

XnStatus VirtualNodeBase::StopFrameSyncWith(xn::ProductionNode& other) {
    if (other.IsValid() && syncedWith_ == other.GetName()) setSyncedWith("");
    return XN_STATUS_OK;
}

XnBool VirtualNodeBase::IsFrameSyncedWith(xn::ProductionNode& other) {
    return other.IsValid() && !syncedWith_.empty() && syncedWith_ == other.GetName();
}

// Both nodes of the pair hold the pairing and tell their listeners.
void VirtualNodeBase::setSyncedWith(const std::string& name) {
    VirtualNodeBase* partner = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        const std::string& partnerName = name.empty() ? syncedWith_ : name;
        for (size_t i = 0; i < r.nodes.size(); ++i) {
            if (r.names[i] == partnerName) partner = r.nodes[i];
        }
        syncedWith_ = name;
        if (partner) partner->syncedWith_ = name.empty() ? "" : name_;
    }
    frameSyncChanged_.raise();
    if (partner) partner->frameSyncChanged_.raise();
}

}  // namespace vcam
