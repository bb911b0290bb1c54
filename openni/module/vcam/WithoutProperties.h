// A virtual camera node with no property of its own: reading one answers "no such property",
// setting one is refused with a line on stderr that names it (refuseSetting).
#pragma once

#include <XnModuleCppInterface.h>

namespace vcam {

template <class Node>
class WithoutProperties : public Node {
public:
    using Node::Node;

    XnStatus GetIntProperty(const XnChar*, XnUInt64&) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetRealProperty(const XnChar*, XnDouble&) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetStringProperty(const XnChar*, XnChar*, XnUInt32) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetGeneralProperty(const XnChar*, XnUInt32, void*) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus SetIntProperty(const XnChar* name, XnUInt64) override { return refuseSetting(name); }
    XnStatus SetRealProperty(const XnChar* name, XnDouble) override { return refuseSetting(name); }
    XnStatus SetStringProperty(const XnChar* name, const XnChar*) override { return refuseSetting(name); }
    XnStatus SetGeneralProperty(const XnChar* name, XnUInt32, const void*) override { return refuseSetting(name); }

protected:
    // Says on stderr which property was refused; returns XN_STATUS_NO_SUCH_PROPERTY.
    virtual XnStatus refuseSetting(const char* name) const = 0;
};

}  // namespace vcam
