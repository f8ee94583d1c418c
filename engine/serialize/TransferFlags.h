#pragma once
// The flag word at the head of every transfer kind, and the meta flags that a
// transfer function attaches to each field it declares.
#include <cstdint>

// Transfer flags (the m_Flags word of every transfer kind). They travel
// together with the file option flags of serialized files.
typedef uint32_t TransferInstructionFlags;
enum : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // References convert between (file ID, path ID) and instance IDs.
    TransferFileReferences = 0x1,
    // Set on every engine object file when it is opened.
    TransferOpenedFile = 0x100,
    // The data's byte order differs from the machine's: every value read is swapped.
    TransferSwapBytes = 0x200,
    // A type tree built to compare a live object with a stored tree; the
    // unused-asset walk sets it too.
    TransferForComparison = 0x2000,
    // Copying the serialized state of one live object into another (and cloning):
    // ownership links (a component's game object, a game object's component
    // list, a transform's parent and children) are left out.
    TransferCopyLiveObject = 0x4000,
    // Reference reads resolve instance IDs through the persistent manager's
    // locked lookup instead of the plain dereference.
    TransferLockedReferenceLookup = 0x800000,
    // Texture reads keep a CPU-readable copy of their image data.
    TransferKeepReadableImages = 0x1000000,
    // Optional reference maps are left out of reference walks.
    TransferOmitOptionalData = 0x2000000,
    // The read half of cloning.
    TransferCloneRead = 0x10000000,
};

// Meta flags: one 32-bit word per field, stored in the field's type-tree node.
// A child's word is (the flags passed for it OR its parent's word) without
// kMetaFlagAnyChildUsesAlignBytes. Serialization itself tests only the owning
// and alignment bits; the others are kept in type trees unchanged and read by
// their users (animation binding reads the boolean and do-not-animate bits).
// Every transfer function names the bits it passes from this list.
typedef uint32_t TransferMetaFlags;
enum : uint32_t
{
    kNoTransferFlags = 0,
    // Fields that are bookkeeping rather than content: the two halves of a
    // reference, names, the path of a streaming record, string bytes.
    kMetaFlagHidden = 0x1,
    // Values that follow from the rest of the data and are not edited on their
    // own: texture sizes and counts, clip settings, a script's identity.
    kMetaFlagNotEditable = 0x10,
    // The reference owns its target; strong-reference collection follows only these.
    kMetaFlagOwningReference = 0x40,
    // A "UInt8" field that holds a boolean (a renderer's switches, m_Enabled).
    kMetaFlagTreatAsBoolean = 0x100,
    // A plain setting of its object: render and quality settings, a camera's
    // field of view, joint anchors, a component's switches.
    kMetaFlagSetting = 0x800,
    // The stream is aligned to a multiple of 4 bytes after this field.
    kMetaFlagAlignBytes = 0x4000,
    // Some descendant carries kMetaFlagAlignBytes, so the field has no fixed stride.
    kMetaFlagAnyChildUsesAlignBytes = 0x8000,
    // A link of the object hierarchy: a component's game object, a game object's
    // components, a transform's parent and children (with the owning and hidden bits).
    kMetaFlagHierarchyLink = 0x10000,
    // A compound value of a few numbers kept in one node: vectors, colours, a
    // transform's pose fields.
    kMetaFlagCompoundValue = 0x200000,
    // A bit mask (m_Bits of a layer mask, a rigidbody's constraints).
    kMetaFlagBitMask = 0x400000,
    // Animation binds no value of this field (its children still may be bound):
    // lightmap indices, the animator's switches.
    kMetaFlagDoNotAnimate = 0x800000,
    // The text of a text asset (its m_Script).
    kMetaFlagScriptText = 0x4000000,
};
