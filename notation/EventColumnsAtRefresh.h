#pragma once

// While one lives on a thread, a chord that lays its notes out (as when it takes its loaded notes) sets their heads'
// sides but leaves its event's columns alone. Held over the adoption of a load whose objects all refresh themselves
// once everything is in place, when every chord lays its event out again: the columns laid out at the adoption,
// with the event's later voices still to come, were all replaced then.
class CEventColumnsAtRefresh {
public:
    CEventColumnsAtRefresh() { ++Depth(); }
    ~CEventColumnsAtRefresh() { --Depth(); }
    CEventColumnsAtRefresh(const CEventColumnsAtRefresh&) = delete;
    CEventColumnsAtRefresh& operator=(const CEventColumnsAtRefresh&) = delete;

    static bool Active() { return Depth() > 0; }

private:
    static int& Depth()
    {
        thread_local int depth = 0;
        return depth;
    }
};
