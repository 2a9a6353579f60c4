#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>

// A short list of note numbers with fixed storage, so that the voicing path
// never allocates on the audio thread. Appends beyond the capacity are dropped.
class NoteList
{
public:
    static constexpr int capacity = 16;

    NoteList() = default;
    NoteList (std::initializer_list<int> initialNotes)
    {
        for (auto n : initialNotes)
            add (n);
    }

    void add (int note)
    {
        if (count < capacity)
            notes[(size_t) count++] = note;
    }

    bool contains (int note) const { return std::find (begin(), end(), note) != end(); }
    void clear() { count = 0; }
    void sort() { std::sort (notes.begin(), notes.begin() + count); }

    int size() const { return count; }
    bool isEmpty() const { return count == 0; }
    int operator[] (int index) const { return notes[(size_t) index]; }
    int front() const { return notes[0]; }
    int back() const { return notes[(size_t) count - 1]; }

    const int* begin() const { return notes.data(); }
    const int* end() const { return notes.data() + count; }

    bool operator== (const NoteList& other) const { return std::equal (begin(), end(), other.begin(), other.end()); }

private:
    std::array<int, capacity> notes {};
    int count = 0;
};
