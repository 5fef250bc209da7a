// The text of a number in an edit field, and the reading of a field's text.
//
// Neither direction goes through the C library's printf/strtod family: the
// toolkit switches the C locale to the user's at start-up, after which those
// functions would write and expect the locale's separator on their own terms.
// std::to_chars is locale-free, and the reading is a scanner of our own.
#include "text/FieldNumber.h"

#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/Errors.h"
#include "engine/Wide.h"

namespace korvel {

namespace {

// The separator as its code point and its UTF-8 bytes in one word, so that a
// call reads both with a single load and never sees half of a change.
// Bits 0-31: the bytes, first byte lowest; bits 32-39: the byte count;
// bits 40-63: the code point.
constexpr std::uint64_t PackSeparator(char32_t c) {
    std::uint64_t bytes = 0;
    std::uint64_t length = 0;
    if (c < 0x80) {
        bytes = c;
        length = 1;
    } else if (c < 0x800) {
        bytes = (0xC0 | (c >> 6)) | (0x80 | (c & 0x3F)) << 8;
        length = 2;
    } else if (c < 0x10000) {
        bytes = (0xE0 | (c >> 12)) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
        length = 3;
    } else {
        bytes = (0xF0 | (c >> 18)) | (0x80 | ((c >> 12) & 0x3F)) << 8 | (0x80 | ((c >> 6) & 0x3F)) << 16 |
                (0x80 | (c & 0x3F)) << 24;
        length = 4;
    }
    return bytes | length << 32 | static_cast<std::uint64_t>(c) << 40;
}

std::atomic<std::uint64_t> separatorWord{PackSeparator(U'.')};

struct Separator {
    char bytes[4];
    std::size_t length;
};

Separator UnpackSeparator(std::uint64_t word) {
    Separator s;
    for (int i = 0; i < 4; ++i) s.bytes[i] = static_cast<char>(word >> (8 * i));
    s.length = (word >> 32) & 0xFF;
    return s;
}

Separator CurrentSeparator() { return UnpackSeparator(separatorWord.load(std::memory_order_relaxed)); }

bool IsValidCodePoint(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// Powers of ten in extended precision.
//
// Neither repeated multiplication nor squaring: both round at every step and
// drift by several units in the last place on the way to 10^4932. Instead
// 10^k is correctly rounded to the 64-bit significand, ties to even, from
// exact integers: up to 10^27 it is exact, 5^k × 2^k (this covers
// every text a person types into a field); beyond, 10^k = 5^k * 2^k with 5^k
// = 5^(27j) * 5^i, where 5^i (i < 27) fits 64 bits exactly and 5^(27j) is
// kept to 128 bits, so their 192-bit product holds enough bits to round 5^k
// correctly. The tables were worked out with exact integers; the tests check
// every k against an independent correctly rounded reading.

constexpr std::uint64_t kSmallFives[27] = {1ULL,
                                           5ULL,
                                           25ULL,
                                           125ULL,
                                           625ULL,
                                           3125ULL,
                                           15625ULL,
                                           78125ULL,
                                           390625ULL,
                                           1953125ULL,
                                           9765625ULL,
                                           48828125ULL,
                                           244140625ULL,
                                           1220703125ULL,
                                           6103515625ULL,
                                           30517578125ULL,
                                           152587890625ULL,
                                           762939453125ULL,
                                           3814697265625ULL,
                                           19073486328125ULL,
                                           95367431640625ULL,
                                           476837158203125ULL,
                                           2384185791015625ULL,
                                           11920928955078125ULL,
                                           59604644775390625ULL,
                                           298023223876953125ULL,
                                           1490116119384765625ULL};

// 10^k for k <= 27, each exact: 5^k fits 64 bits.
const std::array<Wide, 28> kExactPowers = [] {
    std::array<Wide, 28> powers{};
    for (int k = 0; k < 28; ++k) powers[k] = WideScaled(k < 27 ? kSmallFives[k] : kSmallFives[26] * 5, k);
    return powers;
}();

// 5^(27j): its leading 128 bits, its bit length, and whether those bits are
// all of it.
struct WideFive {
    std::uint64_t high, low;
    int bits;
    bool exact;
};
constexpr WideFive kWideFives[] = {
    {0x8000000000000000ULL, 0x0000000000000000ULL, 1, true},
    {0xCECB8F27F4200F3AULL, 0x0000000000000000ULL, 63, true},
    {0xA70C3C40A64E6C51ULL, 0x999090B65F67D924ULL, 126, true},
    {0x86F0AC99B4E8DAFDULL, 0x69A028BB3DED71A3ULL, 189, false},
    {0xDA01EE641A708DE9ULL, 0xE80E6F4820CC9495ULL, 251, false},
    {0xB01AE745B101E9E4ULL, 0x5EC05DCFF72E7F8FULL, 314, false},
    {0x8E41ADE9FBEBC27DULL, 0x14588F13BE847307ULL, 377, false},
    {0xE5D3EF282A242E81ULL, 0x8F1668C8A86DA5FAULL, 439, false},
    {0xB9A74A0637CE2EE1ULL, 0x6D953E2BD7173692ULL, 502, false},
    {0x95F83D0A1FB69CD9ULL, 0x4ABDAF101564F98EULL, 565, false},
    {0xF24A01A73CF2DCCFULL, 0xBC633B39673C8CECULL, 627, false},
    {0xC3B8358109E84F07ULL, 0x0A862F80EC4700C8ULL, 690, false},
    {0x9E19DB92B4E31BA9ULL, 0x6C07A2C26A8346D1ULL, 753, false},
    {0xFF6D0B3492801150ULL, 0x9798278AEA58EFFFULL, 815, false},
    {0xCE54D951F70637D5ULL, 0x34A44C6FE697A290ULL, 878, false},
    {0xA6AC5789E1DA7D57ULL, 0xF33565B6F98557B1ULL, 941, false},
    {0x86A3364EA62C672CULL, 0xD76D70B23D7AB65AULL, 1004, false},
    {0xD984C8D3115A426BULL, 0xAB5D542942F2F0D5ULL, 1066, false},
    {0xAFB5CF88362BAFD0ULL, 0xB5E6504852F42E70ULL, 1129, false},
    {0x8DF0046D27C91B1CULL, 0x3FBF59B4F5B2379BULL, 1192, false},
    {0xE550008523ED219AULL, 0xE15CF9BEEBD044DEULL, 1254, false},
    {0xB93CB71706A3B990ULL, 0xD119951DCBACC155ULL, 1317, false},
    {0x95A2260F89C4D57BULL, 0x81624514B014EE42ULL, 1380, false},
    {0xF1BEEBC339ACCD47ULL, 0x2703188C5B07FB0BULL, 1442, false},
    {0xC347DB4B6C88001FULL, 0xD94035B4BFFD40C3ULL, 1505, false},
    {0x9DBF19A533CEFBABULL, 0xFBDD0BE7ED786DE0ULL, 1568, false},
    {0xFEDA6AC5471D72F0ULL, 0x25FC7FEE530BB131ULL, 1630, false},
    {0xCDDE67A1319BA5D8ULL, 0x95DEAB11265E66AEULL, 1693, false},
    {0xA64CA9DF3FD42CF6ULL, 0x8F96BEE42FDA4243ULL, 1756, false},
    {0x8655EC7B208BD47AULL, 0x7D90849C966E61F2ULL, 1819, false},
    {0xD907EB19203BB3D9ULL, 0x03CB93D1C8DD139AULL, 1881, false},
    {0xAF50F1D2F05B2DDFULL, 0x79211E057260D9F8ULL, 1944, false},
    {0x8D9E89D11346BDA5ULL, 0x7E289E1EABE77166ULL, 2007, false},
    {0xE4CC5D9E5EF9ABD5ULL, 0xC3ECBC73DA77D84BULL, 2069, false},
    {0xB8D261558A9F62D1ULL, 0xAB4BC6D01F18AFE3ULL, 2132, false},
    {0x954C4080610C746FULL, 0x20C44A4F7D0860B1ULL, 2195, false},
    {0xF13425B6B1D3C874ULL, 0x6C0DC5F96FA55FBAULL, 2257, false},
    {0xC2D7C194B0FE2337ULL, 0x93DBABAA9496F8A8ULL, 2320, false},
    {0x9D648BD115237172ULL, 0x46F257C7FCB4D721ULL, 2383, false},
    {0xFE481E81B0A1D67EULL, 0x7D777A075CF07C4BULL, 2445, false},
    {0xCD6839EE857CF792ULL, 0x716CCEB16A9F7C01ULL, 2508, false},
    {0xA5ED332126AC89ADULL, 0x86C7E9B8D0C00844ULL, 2571, false},
    {0x8608CF059D55AC82ULL, 0x8EFD75E3BADAA6A8ULL, 2634, false},
    {0xD88B550D09B71DC5ULL, 0x959638798910F120ULL, 2696, false},
    {0xAEEC4E048F6436EFULL, 0xA7042F03419B03AEULL, 2759, false},
    {0x8D4D3DFAD563E9C4ULL, 0xCEBC6D4653571871ULL, 2822, false},
    {0xE44906486180F7C4ULL, 0xD83180E3FD1C10D0ULL, 2884, false},
    {0xB868489EA52FACD4ULL, 0x8A00BF1C7D672834ULL, 2947, false},
    {0x94F68C404707858AULL, 0x0C8BEC274F660D07ULL, 3010, false},
    {0xF0A9AF53D02A967DULL, 0xFC3B2DEF8A1294AAULL, 3072, false},
    {0xC267E837D141BC8DULL, 0x7C062DED3659A77CULL, 3135, false},
    {0x9D0A31F87094C521ULL, 0x53E7C5875445253BULL, 3198, false},
    {0xFDB626397DA38527ULL, 0x36A4DE1AD2545260ULL, 3260, false},
    {0xCCF25012EABB880BULL, 0x59CCC6B23088E41DULL, 3323, false},
    {0xA58DF3300EF86CFBULL, 0x3282634F0202562EULL, 3386, false},
    {0x85BBDDD4A47FB2C0ULL, 0xA23E757AD8D0BC2FULL, 3449, false},
    {0xD80F0685A81B2A81ULL, 0xB7157C60A24A0569ULL, 3511, false},
    {0xAE87E3FBD63A31F4ULL, 0xE8C99E31E854C6C6ULL, 3574, false},
    {0x8CFC20CF94927D0AULL, 0xDE1BE7044F365CABULL, 3637, false},
    {0xE3C5FA57CAAF3724ULL, 0x0E38F9F2A00CF777ULL, 3699, false},
    {0xB7FE6CCF4BEC1DCEULL, 0xAA35DDF8E079A523ULL, 3762, false},
    {0x94A10932ED791DAAULL, 0x2BC2A33C0B7D34BFULL, 3825, false},
    {0xF01F886CD9C3701EULL, 0x2DD02DDBE5B3E4A6ULL, 3887, false},
    {0xC1F84F0FDC8AA8ACULL, 0x967F91E225D40AB4ULL, 3950, false},
    {0x9CB00BFD6F025339ULL, 0x2E61AA868501E740ULL, 4013, false},
    {0xFD2481BC78756A5EULL, 0x2B294BA48F2E6D98ULL, 4075, false},
    {0xCC7CA9E76FD08AF9ULL, 0x67F3AAE343FEB72DULL, 4138, false},
    {0xA52EE9EC83661199ULL, 0xE185CB4EF92734EBULL, 4201, false},
    {0x856F18CECC9E7B2DULL, 0xA804B2EE7A67EC76ULL, 4264, false},
    {0xD792FF59ED555C20ULL, 0x1FB74D27227C736CULL, 4326, false},
    {0xAE23B3979AE51FABULL, 0xD32CC6CDCCC98860ULL, 4389, false},
    {0x8CAB323486AE14C9ULL, 0x74F99BDEAE601FADULL, 4452, false},
    {0xE34339A152974F3DULL, 0x2F570B82BAA59A9CULL, 4514, false},
    {0xB794CDC48889AD4EULL, 0x906AE1E0F53D7665ULL, 4577, false},
    {0x944BB73C1664017BULL, 0xB4C43D1362FFCA2EULL, 4640, false},
    {0xEF95B0D42DF0E42CULL, 0x68B976D66D196048ULL, 4702, false},
    {0xC188F5F7F745691DULL, 0x9E39B04FB4C5F8DBULL, 4765, false},
    {0x9C5619C24A6CB198ULL, 0x9737C50CBC575999ULL, 4828, false},
    {0xFC9330DA871727C5ULL, 0x135E677B1EEA0374ULL, 4890, false},
    {0xCC07474539903019ULL, 0xDFE34C32965D5196ULL, 4953, false},
    {0xA4D0173720B2AFB7ULL, 0xD0DB0C7C5E6A3C5EULL, 5016, false},
    {0x85227FDABADD05B2ULL, 0x06C337A332C332ABULL, 5079, false},
    {0xD7173F60E2E47D48ULL, 0xB06F2210665F31E1ULL, 5141, false},
    {0xADBFBCB6C676A69BULL, 0x65C13361E6B2C078ULL, 5204, false},
    {0x8C5A720EF0F33507ULL, 0x11C0B3BACD7601B3ULL, 5267, false},
    {0xE2C0C3F9CA248D85ULL, 0xCA859FBEC873DA69ULL, 5329, false},
    {0xB72B6B5B78CF3835ULL, 0x57BA8EE8D680A9CBULL, 5392, false},
    {0x93F6963F9401519DULL, 0x4C915657A40419B4ULL, 5455, false},
    {0xEF0C285C4636C5D1ULL, 0xDBA4FAFB27248AFCULL, 5517, false},
    {0xC119DCCB5B06F819ULL, 0xE493D2DC9A90CA32ULL, 5580, false},
    {0x9BFC5B294DEBDA29ULL, 0x05176D45D7D49F2EULL, 5643, false},
    {0xFC023363AB253235ULL, 0x04BB4BE11BBB6522ULL, 5705, false},
    {0xCB922805831CCDECULL, 0xF8A70F696B3EADC9ULL, 5768, false},
    {0xA4717AF095A01F25ULL, 0xFC8794AD3F299058ULL, 5831, false},
    {0x84D612DF22F45E69ULL, 0x15B894F9E47407D8ULL, 5894, false},
    {0xD69BC671A9CB19D3ULL, 0xDB2CF10BAA20004CULL, 5956, false},
    {0xAD5BFF3854FF2560ULL, 0x2AB1AA038B8D63A1ULL, 6019, false},
    {0x8C09E04427F67486ULL, 0xC1362A72F3DA1752ULL, 6082, false},
    {0xE23E99361B0C6471ULL, 0xC9E90C70B4033B07ULL, 6144, false},
    {0xB6C245714E89FB50ULL, 0xE767940F5C09FB62ULL, 6207, false},
    {0x93A1A62148B73C1EULL, 0xE4DF06EB48627AE8ULL, 6270, false},
    {0xEE82EED7B63B2364ULL, 0xBFFB63F6DF677A4FULL, 6332, false},
    {0xC0AB03655680A33BULL, 0x1978180CCCB813A7ULL, 6395, false},
    {0x9BA2D014D5A55B2FULL, 0xB631D78033FC5DE7ULL, 6458, false},
    {0xFB71892801C8F7E6ULL, 0x91C5999739C6F4BCULL, 6520, false},
    {0xCB1D4C019DDA13CFULL, 0x8AB05967FF2004E2ULL, 6583, false},
    {0xA41314F9A2EA7F7AULL, 0x5B35BBA10C44DA14ULL, 6646, false},
    {0x8489D1C2C72342B3ULL, 0x336395197E665816ULL, 6709, false},
    {0xD62094637A81FF2AULL, 0x317F29750B52FB66ULL, 6771, false},
    {0xACF87AFB5582CB3DULL, 0x5AE6AE711D4F1F20ULL, 6834, false},
    {0x8BB97CB98F9BADE1ULL, 0x4BACE26EF9B78AB7ULL, 6897, false},
    {0xE1BCB92B47C03075ULL, 0xFB97DB142B0810F1ULL, 6959, false},
    {0xB6595BE34F821493ULL, 0x40C3A071220F5567ULL, 7022, false},
    {0x934CE6C5270FB358ULL, 0x460438DEF65AD3ACULL, 7085, false},
    {0xEDFA04192BB745E5ULL, 0x3576770DB8927589ULL, 7147, false},
    {0xC03C69A14D73ED23ULL, 0xF86FF4509C2DE041ULL, 7210, false},
    {0x9B4978674EC28D40ULL, 0x956CDE3A40929AEAULL, 7273, false},
    {0xFAE131F7C3A90FB3ULL, 0x4F5A98DC41719954ULL, 7335, false},
    {0xCAA8B312F160436EULL, 0x69F9D02F3FC6F5DEULL, 7398, false},
    {0xA3B4E5331B3DE622ULL, 0x1A4E9C5FC9B4E151ULL, 7461, false},
    {0x843DBC6C7825CB13ULL, 0xB4F58D5111702E25ULL, 7524, false},
    {0xD5A5A90DA4EAC463ULL, 0xA5143CD342217944ULL, 7586, false},
    {0xAC952FDEE9EEB6F0ULL, 0x6CA63EAB5349E800ULL, 7649, false},
    {0x8B6947549B0D35ACULL, 0xCE11C5FCFB9F5544ULL, 7712, false},
    {0xE13B23AE6B5F0535ULL, 0xDA7901D26B12686BULL, 7774, false},
    {0xB5F0AE8ED56F0AE3ULL, 0x1985C8508443835AULL, 7837, false},
    {0x92F8580F31AF2A14ULL, 0x33A8D740EE102CFAULL, 7900, false},
    {0xED7167F36E68B916ULL, 0xC0EB0EC64FDBE987ULL, 7962, false},
    {0xBFCE0F5AB8A6761DULL, 0xDA1276A2F5DEBC0BULL, 8025, false},
    {0x9AF054033766CECFULL, 0xB768FC3A8C5EAB07ULL, 8088, false},
    {0xFA512DA344D9716BULL, 0x86212E823AE944B8ULL, 8150, false},
    {0xCA345D12FB6F718FULL, 0x33C62A59A4E6A4B7ULL, 8213, false},
    {0xA356EB7DE32C1260ULL, 0x71F7A8277AC659D2ULL, 8276, false},
    {0x83F1D2C3152D19D7ULL, 0xEDEA76E81580BEEBULL, 8339, false},
    {0xD52B044790425A22ULL, 0x075F663779EE412EULL, 8401, false},
    {0xAC321DC2470E1BC3ULL, 0x74CFCA1261553B6EULL, 8464, false},
    {0x8B193FFACCB315AFULL, 0xD7C0B2CE95053648ULL, 8527, false},
    {0xE0B9D894B9A782D7ULL, 0xE6BE49BB6CDBB30AULL, 8589, false},
    {0xB5883D514DEC5C81ULL, 0xF8D3473ABEED8B25ULL, 8652, false},
    {0x92A3F9E37B4B550DULL, 0x1CDDB259A0934442ULL, 8715, false},
    {0xECE91A3960025C31ULL, 0x7CB5735C85C60AD7ULL, 8777, false},
    {0xBF5FF46D25D5EBA7ULL, 0x2B7B24B4DE1504BDULL, 8840, false},
    {0x9A9762CB1EA5C55EULL, 0x358A3F3BF501A1E3ULL, 8903, false},
    {0xF9C17BFAF4CBB73AULL, 0xD9F504D7C804D52EULL, 8965, false},
    {0xC9C049DB4FE2CE2AULL, 0x5A3B5835F1148253ULL, 9028, false},
    {0xA2F927BAF1222736ULL, 0xAA5B1D1DC6D84665ULL, 9091, false},
    {0x83A614AD8BD70E84ULL, 0x9083904B89010143ULL, 9154, false},
    {0xD4B0A5E8BB13A222ULL, 0x5832112E515848A7ULL, 9216, false},
    {0xABCF4484B47F6CDAULL, 0xC4E76EB3D5B6868CULL, 9279, false},
    {0x8AC96691B62A4D1DULL, 0x27BD783D3FF05753ULL, 9342, false},
    {0xE038D7B37EE9B37BULL, 0xE031C0396758BC3EULL, 9404, false},
    {0xB52008083A6E1404ULL, 0x0F6A599F844511F3ULL, 9467, false},
    {0x924FCC2626A1F1B8ULL, 0x4A05A4CE3E8149F0ULL, 9530, false},
    {0xEC611ABDFC1D7B26ULL, 0x0C0D5A1C5E683876ULL, 9592, false},
    {0xBEF218B437ABFEEEULL, 0xCFC31E8114F8AA04ULL, 9655, false},
    {0x9A3EA4A1A479A43FULL, 0x2F0C0B47E0C72C1EULL, 9718, false},
    {0xF9321CCF5E3F6816ULL, 0xB4192B17A5DD508DULL, 9780, false},
    {0xC94C794598A3F3D2ULL, 0x3A857F556A15CD7CULL, 9843, false},
    {0xA29B99CB4D5E6B31ULL, 0xED964EA33B0CE405ULL, 9906, false},
    {0x835A8212D825FE06ULL, 0xA974FD5AE9248788ULL, 9969, false},
    {0xD4368DC8BB2A0E80ULL, 0x75A77A3B0BC28F4DULL, 10031, false},
    {0xAB6CA4058CA98EBAULL, 0x323264FA08A6A297ULL, 10094, false},
    {0x8A79BAFEF83C15D5ULL, 0x2595C95A2E358D90ULL, 10157, false},
    {0xDFB820E01FF8F0CEULL, 0x373CA7CC8CB15E20ULL, 10219, false},
    {0xB4B80E91303563D6ULL, 0x058A55AE6F52789CULL, 10282, false},
    {0x91FBCEBB666F925CULL, 0x7CB930E3F1D0D4FBULL, 10345, false},
    {0xEBD96954582AF06FULL, 0x655BB1B7AA4E8196ULL, 10407, false},
    {0xBE847C0BA5B26238ULL, 0x71BFC41D1945F4AAULL, 10470, false},
    {0x99E6196979B978F1ULL, 0xBA00864671D1053FULL, 10533, false},
    {0xF8A30FF127324B31ULL, 0x3FFC995B804723FBULL, 10595, false},
    {0xC8D8EB2B959E3E63ULL, 0x0C968BD740DF1E9CULL, 10658, false},
    {0xA23E419011E60E1BULL, 0x839B51E97CD386DFULL, 10721, false},
    {0x830F1ADA04786FA5ULL, 0x7AA9AAAD2BD665FEULL, 10784, false},
    {0xD3BCBBBF3D8448A8ULL, 0xC24AE577CC6A1D08ULL, 10846, false},
    {0xAB0A3C243CB10EFEULL, 0x743430006A9561A2ULL, 10909, false},
    {0x8A2A3D2842D52EAAULL, 0x33D9A7DFC76AD75AULL, 10972, false},
    {0xDF37B3F01A1DD1B4ULL, 0x0C3C6778B928529FULL, 11034, false},
    {0xB45050C9D845484CULL, 0xFB5E59F448EFA1F5ULL, 11097, false},
    {0x91A801877D666F70ULL, 0xF78D77515F2A1101ULL, 11160, false},
    {0xEB5205CFA3644F6DULL, 0x8A7F9F7FB0392E35ULL, 11222, false},
    {0xBE171E4F3C46CD25ULL, 0xCE925375D8ACBE52ULL, 11285, false},
    {0x998DC105600F7D0CULL, 0x8FF47334B36458A0ULL, 11348, false},
    {0xF814553110D0C46BULL, 0xCD557BAF08B41588ULL, 11410, false},

};

__extension__ typedef unsigned __int128 UInt128;

constexpr int kLargestPower = 4932;  // the largest 10^k below the largest extended value

Wide PowerOfTen(int k) {
    if (k <= 27) return kExactPowers[k];
    const WideFive& wide = kWideFives[k / 27];
    const std::uint64_t small = kSmallFives[k % 27];
    // The 192-bit product p2:p1:p0 of the two parts of 5^k.
    const UInt128 lowProduct = static_cast<UInt128>(wide.low) * small;
    const UInt128 highProduct = static_cast<UInt128>(wide.high) * small;
    const UInt128 middle = static_cast<std::uint64_t>(highProduct) + (lowProduct >> 64);
    std::uint64_t p0 = static_cast<std::uint64_t>(lowProduct);
    std::uint64_t p1 = static_cast<std::uint64_t>(middle);
    std::uint64_t p2 = static_cast<std::uint64_t>(highProduct >> 64) + static_cast<std::uint64_t>(middle >> 64);
    int shift = 0;
    if (p2 == 0) {  // 5^i = 1: the product is the 128 bits alone
        p2 = p1;
        p1 = p0;
        p0 = 0;
        shift = 64;
    }
    const int lead = std::countl_zero(p2);
    if (lead != 0) {
        p2 = p2 << lead | p1 >> (64 - lead);
        p1 = p1 << lead | p0 >> (64 - lead);
        p0 <<= lead;
        shift += lead;
    }
    // Round the top 64 bits to nearest. What was cut from 5^(27j) only adds,
    // so a product exactly at the half is above it unless nothing was cut.
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    std::uint64_t significand = p2;
    int exponent = wide.bits - shift + k;  // 10^k = significand * 2^exponent
    if (p1 > half || (p1 == half && (p0 != 0 || !wide.exact || (significand & 1) != 0))) {
        if (++significand == 0) {
            significand = half;
            ++exponent;
        }
    }
    return WideScaled(significand, exponent);
}

// From this value on, rounding to double gives infinity: the largest double
// plus half its unit in the last place, 2^1024 - 2^970 (a tie rounds up, to
// even, since the largest double's significand is odd).
const Wide kDoubleOverflow = WideScaled(0x3FFFFFFFFFFFFF, 970);

// Dividing by 10^k for k past three times the largest power leaves nothing of
// even the largest N: the quotient is far below the smallest denormal.
constexpr std::int64_t kZeroPower = 3 * kLargestPower;

[[noreturn]] void Invalid(const std::string& text) { throw EConvertError(text); }

}  // namespace

Wide FieldPowerOfTen(int k) {
    if (k < 0 || k > kLargestPower) return Wide(std::numeric_limits<double>::quiet_NaN());  // not used by the reading
    return PowerOfTen(k);
}

void SetDecimalSeparator(char32_t separator) {
    // Only a code point can be written as UTF-8; anything else cannot be a
    // locale's separator, and the point keeps every field readable.
    if (!IsValidCodePoint(separator)) separator = U'.';
    separatorWord.store(PackSeparator(separator), std::memory_order_relaxed);
}

char32_t DecimalSeparator() { return static_cast<char32_t>(separatorWord.load(std::memory_order_relaxed) >> 40); }

namespace {

std::string FormatWithSeparator(float value, const Separator& sep) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return "INF";
    if (value == 0) return "0";

    // A single widens to a double without change, so these are the first 18
    // significant digits of the exact value, rounded to nearest, ties to even:
    // "d.ddddddddddddddddde-dd".
    char exact[32];
    const auto written =
        std::to_chars(exact, exact + sizeof exact, static_cast<double>(value), std::chars_format::scientific, 17);
    const char* s = exact;
    const bool negative = *s == '-';
    if (negative) ++s;
    // The magnitude is d1.d2...e(x) = 0.d1d2... x 10^(x+1).
    const char* e = s + 19;
    const bool negativeX = e[1] == '-';
    int x = 0;
    for (const char* p = e + 2; p != written.ptr; ++p) x = x * 10 + (*p - '0');
    int exponent = (negativeX ? -x : x) + 1;

    // Seven digits; the eighth decides, and a dropped 5 always rounds up, so a
    // tie goes away from zero.
    char digits[7];
    digits[0] = s[0];
    std::memcpy(digits + 1, s + 2, 6);
    if (s[8] >= '5') {
        int i = 6;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';  // 9999999 carried out to 1000000: one digit more of magnitude
            ++exponent;
        }
    }
    int count = 7;
    while (digits[count - 1] == '0') --count;  // digits[0] is never '0'

    char out[24];
    char* o = out;
    if (negative) *o++ = '-';
    if (exponent >= 1 && exponent <= 7) {
        for (int i = 0; i < exponent; ++i) *o++ = i < count ? digits[i] : '0';
        if (count > exponent) {
            std::memcpy(o, sep.bytes, sep.length);
            o += sep.length;
            for (int i = exponent; i < count; ++i) *o++ = digits[i];
        }
    } else if (exponent <= 0 && exponent >= -3) {
        *o++ = '0';
        std::memcpy(o, sep.bytes, sep.length);
        o += sep.length;
        for (int i = exponent; i < 0; ++i) *o++ = '0';
        for (int i = 0; i < count; ++i) *o++ = digits[i];
    } else {
        *o++ = digits[0];
        if (count > 1) {
            std::memcpy(o, sep.bytes, sep.length);
            o += sep.length;
            for (int i = 1; i < count; ++i) *o++ = digits[i];
        }
        *o++ = 'E';
        int shown = exponent - 1;
        if (shown < 0) {
            *o++ = '-';
            shown = -shown;
        }
        if (shown >= 10) *o++ = static_cast<char>('0' + shown / 10);  // a single's exponent has two digits at most
        *o++ = static_cast<char>('0' + shown % 10);
    }
    return std::string(out, o);
}

}  // namespace

std::string FormatFieldNumber(float value) { return FormatWithSeparator(value, CurrentSeparator()); }

std::string FormatFieldNumber(float value, char32_t separator) {
    return FormatWithSeparator(value, UnpackSeparator(PackSeparator(IsValidCodePoint(separator) ? separator : U'.')));
}

double ParseFieldNumber(const std::string& text) {
    const Separator sep = CurrentSeparator();
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // Every mantissa digit goes into one integer N, the fraction's too; each
    // step rounds in extended precision once N passes 2^64. Once N overflows
    // it stays infinite, so one check after the loop sees it.
    Wide n = 0;
    bool mantissa = false;
    while (p != end && IsDigit(*p)) {
        n = n * 10 + Wide(*p++ - '0');
        mantissa = true;
    }
    std::int64_t fractionDigits = 0;
    if (static_cast<std::size_t>(end - p) >= sep.length && std::memcmp(p, sep.bytes, sep.length) == 0) {
        p += sep.length;
        mantissa = true;  // a lone separator is a mantissa: it reads as zero
        const char* const fraction = p;
        while (p != end && IsDigit(*p)) n = n * 10 + Wide(*p++ - '0');
        fractionDigits = p - fraction;
    }
    if (!mantissa) Invalid(text);

    // Exponent digits are taken only while the exponent is below 500, so it
    // never exceeds 4999 however many digits follow; those are stray.
    int exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        while (p != end && exponent < 500 && IsDigit(*p)) exponent = exponent * 10 + (*p++ - '0');
        if (negativeExponent) exponent = -exponent;
    }
    while (p != end && *p == ' ') ++p;
    if (p != end) Invalid(text);

    // Infinity stands for "beyond the extended range" from here on: no trap is
    // enabled, so the overflow shows only in the value.
    if (IsInfinite(n)) Invalid(text);
    Wide magnitude = n;
    const std::int64_t power = exponent - fractionDigits;
    if (n == 0) {
        // Zero stays zero whatever the power: nothing exceeds the range.
    } else if (power > 0) {
        if (power > kLargestPower) Invalid(text);  // N is at least 1
        magnitude = n * PowerOfTen(static_cast<int>(power));
        if (IsInfinite(magnitude)) Invalid(text);
    } else if (power < -kZeroPower) {
        magnitude = 0;
    } else {
        // A long fraction can call for more than 10^4932; then divide in
        // steps. Results below the extended range become denormal or zero.
        for (std::int64_t rest = -power; rest > 0; rest -= kLargestPower)
            magnitude /= PowerOfTen(static_cast<int>(rest < kLargestPower ? rest : kLargestPower));
    }

    if (magnitude >= kDoubleOverflow) throw EOverflow();
    const double result = ToDouble(magnitude);  // the one rounding to double
    return negative ? -result : result;
}

}  // namespace korvel
