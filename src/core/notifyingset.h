#pragma once

// The setter of a property with a change signal: stores the value and emits the signal with it, or does nothing
// when the property already holds it. `signal` is the member function pointer of the signal.
template<class Object, class Member, class Value, class Signal>
void setNotifying(Object *object, Member &member, const Value &value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    emit(object->*signal)(value);
}
