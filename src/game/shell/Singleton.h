#pragma once
// The getter shape of every screen and of the shell's one-of-a-kind objects: made on first
// use, deleted on request. T derives from Singleton<T>; the base holds nothing.
template <class T>
class Singleton {
public:
    // The one object, made on the first call. With destroy, the object (when there is one)
    // is deleted and null returned.
    static T* instance(bool destroy = false) {
        if (destroy) {
            delete object_;
            object_ = nullptr;
            return nullptr;
        }
        if (object_ == nullptr) object_ = new T;
        return object_;
    }

private:
    static inline T* object_ = nullptr;
};
