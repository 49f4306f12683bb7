// Binary field lists: one list writes a record and reads it back, and reading refuses
// counts the record does not allow.
#include "data/Support_Stream.h"
#include "resources/Action_Class.h"
#include "resources/Room_Class.h"
#include "TestSupport.h"

namespace {

struct RSample {
    int32_t number = 0;
    double real = 0, whole = 0;
    bool flag = false;
    std::string text;
    std::vector<uint8_t> block;
    std::optional<std::vector<uint8_t>> optional;
    std::vector<int32_t> list;
    bool operator==(const RSample&) const = default;
};

template <typename V>
bool SampleFields(V& v, RSample& s) {
    if (!v.Expect(7)) return false;
    v.Int(s.number);
    v.Real(s.real);
    v.Whole(s.whole);
    v.Bool(s.flag);
    v.String(s.text);
    v.Block(s.block);
    v.OptionalBlock(s.optional);
    v.List(s.list, 4, 3);
    for (int32_t& x : s.list) v.Int(x);
    return true;
}

}  // namespace

TEST(RecordFields, OneListWritesAndReadsBack) {
    RSample in{-5, 2.5, -3.75, true, "ab", {1, 2}, std::vector<uint8_t>{9}, {4, 5}};
    CStream s;
    CStreamWriter writer(s);
    EXPECT_TRUE(SampleFields(writer, in));
    CStream expected;
    for (int32_t x : {7, -5}) expected.WriteInt(x);
    expected.WriteReal(2.5);
    expected.WriteInt(-3);  // the whole number loses its fraction
    expected.WriteBool(true);
    expected.WriteString("ab");
    expected.WriteBlock(CStream({1, 2}));
    expected.WriteBool(true);
    expected.WriteBlock(CStream({9}));
    for (int32_t x : {2, 4, 5}) expected.WriteInt(x);
    EXPECT_EQ(s.Bytes(), expected.Bytes());

    s.Seek(0);
    RSample back;
    back.list = {1, 2, 3};  // replaced, not added to
    CStreamReader reader(s);
    EXPECT_TRUE(SampleFields(reader, back));
    in.whole = -3;
    EXPECT_EQ(back, in);
    EXPECT_EQ(s.Position(), s.Size());

    // No block after a false flag; an earlier one is dropped.
    in.optional.reset();
    CStream none;
    CStreamWriter noneWriter(none);
    SampleFields(noneWriter, in);
    none.Seek(0);
    CStreamReader noneReader(none);
    EXPECT_TRUE(SampleFields(noneReader, back));
    EXPECT_FALSE(back.optional.has_value());
    EXPECT_EQ(none.Position(), none.Size());
}

TEST(RecordFields, ReadingRefusesWrongVersionsAndCounts) {
    CStream other;
    other.WriteInt(8);
    other.Seek(0);
    CStreamReader otherReader(other);
    RSample sample;
    EXPECT_FALSE(SampleFields(otherReader, sample));
    EXPECT_EQ(other.Position(), 4);

    for (int32_t count : {4, -1, 2}) {  // over the most allowed, negative, more than the data holds
        CStream s;
        s.WriteInt(count);
        s.Seek(0);
        CStreamReader reader(s);
        EXPECT_THROW(reader.Count(0, 4, 3), EStreamError) << count;
    }

    // An action with more than 8 arguments, a room with more than 8 layers.
    RTestGame t;
    CAction action;
    action.argumentKinds.assign(9, 0);
    CStream a;
    action.WriteRecord(a);
    a.Seek(0);
    EXPECT_THROW(CAction().LoadRecord(a, RecordContext(t.game)), EStreamError);
    CStream r;
    CRoom().WriteRecord(r);
    r.Seek(36);  // after the version and the settings: the layer count
    r.WriteInt(CRoom::kLayers + 1);
    r.Seek(0);
    EXPECT_THROW(CRoom().LoadRecord(r, RecordContext(t.game)), EStreamError);
}
