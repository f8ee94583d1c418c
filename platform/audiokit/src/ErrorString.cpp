// The texts of the kit's result codes, one per code from 0 to 95.
#include "platform/audiokit/AudioKit.h"

namespace
{

// Turns a result code into a fixed English sentence by using the code's number as an index into a
// constant table. A range check comes before the lookup, so a number outside the table gets a
// general text instead of a read past the array. The table is built at compile time and never
// written, so a lookup needs no setup, lock or allocation, and calls from different threads do not
// affect one another. Position alone ties a text to its code: the numbers beside the entries are
// comments the compiler does not check, so inserting or removing a line shifts every text after
// it.
const char* const kTexts[96] = {
    "No errors.",                                                    // 0
    "Tried to call a lock function twice in a row.",                 // 1
    "Tried to call a function on an object that does not allow it.", // 2
    "Disc drive support is not available.",                          // 3
    "Disc drive could not be initialized.",                          // 4
    "Disc drive device is invalid.",                                 // 5
    "No audio tracks on the disc.",                                  // 6
    "No disc drives found.",                                         // 7
    "No disc in the drive.",                                         // 8
    "Disc read failed.",                                             // 9
    "No free channel could be allocated.",                           // 10
    "The channel was taken by another sound.",                       // 11
    "A system object call failed.",                                  // 12
    "A buffer transfer failed.",                                     // 13
    "A DSP connection could not be made.",                           // 14
    "The DSP cannot process this data format.",                      // 15
    "The DSP unit was not found.",                                   // 16
    "The DSP unit is in use and cannot be changed now.",             // 17
    "The DSP unit has too many inputs or outputs.",                  // 18
    "Error loading file.",                                           // 19
    "Could not seek in the file.",                                   // 20
    "The media was removed while reading.",                          // 21
    "End of file reached while reading.",                            // 22
    "File not found.",                                               // 23
    "The file is not wanted.",                                       // 24
    "Unsupported file or audio format.",                             // 25
    "A web request failed.",                                         // 26
    "Access to the web resource was refused.",                       // 27
    "A proxy asked for authentication.",                             // 28
    "The web server reported an error.",                             // 29
    "A web request timed out.",                                      // 30
    "The output is not initialized correctly for this call.",        // 31
    "The system is already initialized.",                            // 32
    "An internal error occurred.",                                   // 33
    "The address is invalid.",                                       // 34
    "A value was not a finite number.",                              // 35
    "An invalid object handle was used.",                            // 36
    "An invalid parameter was passed to this function.",             // 37
    "The seek position is invalid.",                                 // 38
    "The speaker mode is invalid.",                                  // 39
    "The sync point is invalid.",                                    // 40
    "The vectors are not unit length or not perpendicular.",         // 41
    "The audible limit was reached.",                                // 42
    "Not enough memory or resources.",                               // 43
    "The memory cannot be pointed to.",                              // 44
    "Not enough sound memory.",                                      // 45
    "This call needs a 2D sound.",                                   // 46
    "This call needs a 3D sound.",                                   // 47
    "This call needs a hardware voice.",                             // 48
    "This call needs a software voice.",                             // 49
    "Could not connect to the host.",                                // 50
    "A network socket error occurred.",                              // 51
    "The network address could not be resolved.",                    // 52
    "The network operation would block.",                            // 53
    "The operation could not be done yet; try again later.",         // 54
    "The output device is in use by another program.",               // 55
    "The output buffer could not be created.",                       // 56
    "A call to the output driver failed.",                           // 57
    "The output devices could not be listed.",                       // 58
    "The output device does not support this format.",               // 59
    "Error initializing output device.",                             // 60
    "The output has no hardware voices.",                            // 61
    "The output has no software voices.",                            // 62
    "Panning is not possible with this speaker mode.",               // 63
    "A plugin failed.",                                              // 64
    "The plugin has no more instances.",                             // 65
    "A plugin is missing.",                                          // 66
    "A plugin resource could not be found.",                         // 67
    "The sound was preloaded and cannot be released.",               // 68
    "A programmer sound is not ready.",                              // 69
    "A recording error occurred.",                                   // 70
    "The reverb instance is invalid.",                               // 71
    "The sub-sound is already in use.",                              // 72
    "The sub-sound cannot be moved.",                                // 73
    "The sub-sound's mode does not match.",                          // 74
    "This sound has no sub-sounds.",                                 // 75
    "The tag was not found.",                                        // 76
    "Too many channels were asked for.",                             // 77
    "This call is not implemented.",                                 // 78
    "The system is not initialized.",                                // 79
    ("A command issued was not supported by this object.  Possibly a plugin without certain callbacks "
     "specified."),                                    // 80
    "An update call was made from inside a callback.", // 81
    "The version does not match.",                     // 82
    "An event failed.",                                // 83
    "The event holds information only.",               // 84
    "An internal event error occurred.",               // 85
    "Too many event streams.",                         // 86
    "The event data does not match.",                  // 87
    "Two events have the same name.",                  // 88
    "The event was not found.",                        // 89
    "The event needs a simple event.",                 // 90
    "Two events have the same identifier.",            // 91
    "The event data is already loaded.",               // 92
    "The music system is not initialized.",            // 93
    "The music item was not found.",                   // 94
    "The music item has no callback.",                 // 95
};

} // namespace

// The returned pointer refers to a string literal, which lives as long as the program: the caller
// may keep it but must not free it or write through it. The result is not null for any input,
// since all 96 elements have a text and other values take the fallback, so it can go straight to a
// log call. That holds only while the table is full. If a comma between two entries were lost, the
// compiler would join the two literals into one, move the later texts down by one and leave
// element 95 null, without an error.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    // Both ends are tested because an enum variable can hold a number that has no enumerator, for
    // instance after a cast from an integer. The bound 95 is the table's last index, written by
    // hand, so it has to change together with the array size: with 96 elements, 95 still reaches
    // the table and 96 gets the fallback. A negative number such as -1 is caught by the first test
    // if the enum's underlying type is signed; if it is unsigned, the value has become a very
    // large one and the second test catches it.
    if (result < 0 || result > 95)
        return "Unknown error.";
    // From here the value is known to lie in 0 to 95, and the enum converts implicitly to the
    // array index with no offset: 0 gives "No errors." and 23 gives "File not found.". Entry 80 is
    // written as two literals in parentheses, but they form one string and take one element, so
    // the entries after it keep their places and 81 still gives the text about an update call
    // inside a callback.
    return kTexts[result];
}
