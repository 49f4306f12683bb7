/*
 * Loads and writes an object's properties and its events, and walks parent chains to find
 * inherited events. In memory each event type has a dense list indexed by number. In the stream
 * only present events are written, each preceded by its number, and -1 closes each type. Every
 * parent walk in RObjectList is capped by the object count.
 */
#include "resources/Object_Class.h"

#include "data/Support_Stream.h"

namespace {

// The field list of the record's properties (see CStreamReader). The events that follow
// are stored sparsely, each present one with its number, and read and written apart.
template <typename V>
bool ObjectFields(V& v, CObject& o) {
    if (!v.Expect(CObject::kVersion)) return false;
    v.Int(o.sprite);
    v.Bool(o.solid);
    v.Bool(o.visible);
    v.Int(o.depth);
    v.Bool(o.persistent);
    v.Int(o.parent);
    v.Int(o.mask);
    return true;
}

}  // namespace

bool CObject::LoadRecord(CStream& s, const RRecordContext& context) {
    // Clears first so that events from an earlier record do not remain.
    Clear();
    CStreamReader reader(s);
    if (!ObjectFields(reader, *this)) return false;
    // This is the highest stored type index; the writer always stores kEventTypes - 1. A negative
    // value loads no events, and a value of 12 or more would index past the events array.
    const int32_t last = s.ReadInt();
    if (last >= kEventTypes) throw EStreamError("bad event type count");
    for (int type = 0; type <= last; ++type) {
        for (;;) {
            const int32_t number = s.ReadInt();
            if (number == -1) break;
            // Event numbers index dense lists: a number no object list could reach is damage.
            if (number < 0 || number > kMaxEventNumber) throw EStreamError("bad event number");
            // Event grows the list to number + 1. For example, number 5 in an empty list also
            // creates empty events 0 to 4.
            Event(type, number).LoadRecord(s, context);
        }
    }
    return true;
}

void CObject::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    ObjectFields(writer, const_cast<CObject&>(*this));
    // Every type is written, even one with no events, which is then just its -1.
    s.WriteInt(kEventTypes - 1);
    for (const auto& list : events) {
        for (size_t n = 0; n < list.size(); ++n) {
            // Absent events are skipped, but each written event keeps its own number, so gaps come
            // back on load.
            if (!list[n].Present()) continue;
            s.WriteInt(static_cast<int32_t>(n));
            list[n].WriteRecord(s);
        }
        s.WriteInt(-1);
    }
}

CEvent& CObject::Event(int type, int32_t number) {
    auto& list = events[type];
    // Default-constructed events fill the gap. There is no check on type or a negative number, so
    // the caller must pass valid ones.
    if (static_cast<size_t>(number) >= list.size()) list.resize(static_cast<size_t>(number) + 1);
    return list[number];
}

const CEvent* CObject::PresentEvent(int type, int32_t number) const {
    // Unlike Event, this accepts any arguments and returns null for out-of-range ones.
    if (type < 0 || type >= kEventTypes || number < 0) return nullptr;
    const auto& list = events[type];
    if (static_cast<size_t>(number) >= list.size() || !list[number].Present()) return nullptr;
    return &list[number];
}

bool CObject::HasEventType(int type) const {
    // The type is not range-checked here.
    for (const CEvent& e : events[type])
        if (e.Present()) return true;
    return false;
}

// Parent chains are walked at most once around the list, so data with a cycle ends.
const CEvent* RObjectList::FindEvent(int32_t object, int type, int32_t number, int32_t* defining) const {
    auto walk = [&](int32_t n) -> const CEvent* {
        size_t steps = 0;
        // Get returns null for -1, for an out-of-range index or for a slot that does not exist,
        // and that ends the chain.
        for (int32_t i = object; const CObject* o = Get(i); i = o->parent) {
            if (steps++ > objects.size()) break;
            if (const CEvent* e = o->PresentEvent(type, n)) {
                if (defining) *defining = i;
                return e;
            }
        }
        return nullptr;
    };
    if (const CEvent* e = walk(number)) return e;
    // For a collision, number is the other object. If A (parent B) collides with C (parent D), the
    // lookup tries A/C and B/C, then A/D and B/D.
    if (type != kEventCollision || !Get(number)) return nullptr;
    size_t steps = 0;
    for (int32_t i = Get(number)->parent; Get(i); i = Get(i)->parent) {
        if (steps++ > objects.size()) break;
        if (const CEvent* e = walk(i)) return e;
    }
    return nullptr;
}

bool RObjectList::HasEventType(int32_t object, int type) const {
    size_t steps = 0;
    for (const CObject* o = Get(object); o && steps <= objects.size(); o = Get(o->parent), ++steps)
        if (o->HasEventType(type)) return true;
    return false;
}

bool RObjectList::IsAncestor(int32_t ancestor, int32_t object) const {
    const CObject* o = Get(object);
    for (size_t steps = 0; o && steps <= objects.size(); ++steps) {
        // The ancestor must exist, so a parent of -1 never matches an ancestor of -1.
        if (o->parent == ancestor && Get(ancestor)) return true;
        o = Get(o->parent);
    }
    return false;
}
