#pragma once

// Counts the heap allocations the calling thread makes while an instance
// lives. The whole program's malloc family is replaced (operator new reaches
// it too, and so do JUCE's heap blocks), counting per thread.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    long get() const;

private:
    long countAtStart;
};
