#pragma once

#include <juce_core/juce_core.h>

// Payloads for the page keep their keys in the order they are given.
inline juce::var makePayloadObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return object;
}

template<typename Element>
juce::var makePayloadArray (const juce::Array<Element>& elements)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (elements.size());
    for (const auto& element : elements)
        array.add (element);

    return array;
}
