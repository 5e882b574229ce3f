#pragma once

#include <string>

namespace ardela::foundation {

class ClassDescriptor;
template <typename C>
class ClassBuilder;

// Root of every class whose properties are described (records, configuration objects, streamed
// objects). A class declares itself with ARDELA_PERSISTENT in its body and defines its
// properties with ARDELA_DEFINE_PERSISTENT in its .cpp.
class Persistent {
public:
    virtual ~Persistent() = default;

    static const ClassDescriptor& StaticClass();
    virtual const ClassDescriptor& ClassType() const { return StaticClass(); }
    const std::string& ClassName() const;
    bool InheritsFrom(const ClassDescriptor& ancestor) const;
};

} // namespace ardela::foundation

// In the body of a class derived (directly or not) from Persistent.
#define ARDELA_PERSISTENT(Self, Base)                                                                        \
public:                                                                                                      \
    using Inherited = Base;                                                                                  \
    static const ::ardela::foundation::ClassDescriptor& StaticClass();                                       \
    const ::ardela::foundation::ClassDescriptor& ClassType() const override                                  \
    {                                                                                                        \
        return StaticClass();                                                                                \
    }                                                                                                        \
    static void DescribeProperties(::ardela::foundation::ClassBuilder<Self>& c);

// In the .cpp, inside the class's namespace, followed by the body that declares its own
// properties through `c`; the class name is the descriptor's name.
#define ARDELA_DEFINE_PERSISTENT(Self)                                                                       \
    const ::ardela::foundation::ClassDescriptor& Self::StaticClass()                                         \
    {                                                                                                        \
        static const ::ardela::foundation::ClassDescriptor descriptor =                                      \
            ::ardela::foundation::ClassBuilder<Self>::Build(#Self);                                          \
        return descriptor;                                                                                   \
    }                                                                                                        \
    void Self::DescribeProperties([[maybe_unused]] ::ardela::foundation::ClassBuilder<Self>& c)
