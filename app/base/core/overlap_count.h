#pragma once

namespace voxaly {

/// Counts pieces of work that may overlap: the work as a whole starts with the first and ends
/// with the last. Each call says whether that whole changed.
class OverlapCount
{
public:
    bool running() const { return m_count > 0; }
    /// One more; true when it is the first.
    bool begin() { return m_count++ == 0; }
    /// One fewer; true when it was the last. An end without a begin changes nothing.
    bool end() { return m_count > 0 && --m_count == 0; }

private:
    int m_count = 0;
};

} // namespace voxaly
