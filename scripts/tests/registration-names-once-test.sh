#!/usr/bin/env bash
# Runs scripts/registration-names-once.py on a file of its own: the registrations under their own names
# become the macros (fields, static fields, methods, an overload, a qualified class, `.template`, a call
# over several lines, a macro's #x), every other one stays and is reported with its reason, comments and
# string literals stay, and a second run changes nothing.
set -u
script=$(cd "$(dirname "$0")/.." && pwd)/registration-names-once.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cat >"$work/in.cpp" <<'EOF'
// .field("m_doc", &C::m_doc) in a comment stays
void Register(rt::Image* image)
{
    rt::ClassBuilder<C>(image, "Game", "C")
        .field("m_speed", &C::m_speed, P)
        .field("health", &C::m_health)
        .staticField("s_count", &C::s_count)
        .staticField("s_shared", &g_shared)
        .method<&C::Update>("Update")
        .method<&C::OnEnableBody>("OnEnable", V)
        .method<&C::get_Value>("get_Value")
        .method<&C::Get<int32_t>>("GetInt", S)
        .method<&Outer::Inner::Run>("Run", S)
        .method<static_cast<bool (C::*)(int32_t, bool)>(&C::Play)>(
            "Play", MethodAttr::Private)
        .method<&C::Pressed>(msg::kPressed)
        .field(
            "m_wrapped",
            &C::m_wrapped,
            H);
    b.template method<&T::Invoke>("Invoke", V);
    /* .method<&C::Hidden>("Hidden") */
    const char* s = ".field(\"m_text\", &C::m_text)";
}
#define GAME_FIELD(type, name) b.field(#name, &E::name);
EOF
cat >"$work/expected.cpp" <<'EOF'
// .field("m_doc", &C::m_doc) in a comment stays
void Register(rt::Image* image)
{
    rt::ClassBuilder<C>(image, "Game", "C")
        .TORVO_RT_FIELD(C, m_speed, P)
        .field("health", &C::m_health)
        .TORVO_RT_STATIC_FIELD(C, s_count)
        .staticField("s_shared", &g_shared)
        .TORVO_RT_METHOD(C, Update)
        .method<&C::OnEnableBody>("OnEnable", V)
        .TORVO_RT_METHOD(C, get_Value)
        .method<&C::Get<int32_t>>("GetInt", S)
        .TORVO_RT_METHOD(Outer::Inner, Run, S)
        .TORVO_RT_OVERLOAD(C, Play, (bool (C::*)(int32_t, bool)), MethodAttr::Private)
        .method<&C::Pressed>(msg::kPressed)
        .TORVO_RT_FIELD(C, m_wrapped,
            H);
    b.template TORVO_RT_METHOD(T, Invoke, V);
    /* .method<&C::Hidden>("Hidden") */
    const char* s = ".field(\"m_text\", &C::m_text)";
}
#define GAME_FIELD(type, name) b.TORVO_RT_FIELD(E, name);
EOF
cp "$work/in.cpp" "$work/orig.cpp"

python3 "$script" --check "$work/in.cpp" >/dev/null && fail "--check passed a file with long forms"
cmp -s "$work/in.cpp" "$work/orig.cpp" || fail "--check changed the file"
report=$(python3 "$script" --report "$work/in.cpp")
diff -u "$work/expected.cpp" "$work/in.cpp" || fail "the rewritten file differs from the expected one"
for line in \
  "converted 9 registrations in 1 files (TORVO_RT_FIELD 3, TORVO_RT_METHOD 4, TORVO_RT_OVERLOAD 1, TORVO_RT_STATIC_FIELD 1)" \
  ":6: name differs: a field's script spelling: .field(\"health\", &C::m_health)" \
  ":10: name differs: the C++ body of a virtual or message method: .method<&C::OnEnableBody>(\"OnEnable\", V)" \
  ":8: not C::member: .staticField(\"s_shared\", &g_shared)" \
  ":12: not C::member: .method<&C::Get<int32_t>>(\"GetInt\", S)" \
  ":16: computed name: .method<&C::Pressed>(msg::kPressed)"; do
  grep -qF -- "$line" <<<"$report" || fail "the report lacks: $line"
done
grep -q "^left alone: 5 " <<<"$report" || fail "the report does not count 5 left alone: $(grep '^left' <<<"$report")"

# Idempotent: a second run changes nothing and --check passes.
cp "$work/in.cpp" "$work/once.cpp"
python3 "$script" "$work/in.cpp"
cmp -s "$work/in.cpp" "$work/once.cpp" || fail "a second run changed the file"
python3 "$script" --check "$work/in.cpp" || fail "--check failed on a converted file"

[ "$failures" = 0 ] && echo "registration-names-once: all cases passed"
exit $((failures > 0))
