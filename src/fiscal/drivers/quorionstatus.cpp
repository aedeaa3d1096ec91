/*
 * Turns the bytes of a status reply into labelled rows and picks out the error code, the receipt
 * number, the last Z number and an amount. The constructor does all the decoding: readRows walks
 * the fixed part along a table, fieldValue converts the bytes of each row, and readCounters takes
 * the '|'-separated text behind it. A short reply is not an error; it just yields fewer rows, and
 * the counters are reached only when the whole fixed part is there. The lists of row names and
 * error texts are static and need no reply.
 */
#include "quorionstatus.h"

namespace {

// The rows up to byte 51, by where they end in the reply: a row is read only when the reply reaches its end.
struct Field
{
    // Also the offset of the row's first byte in the reply, which fieldValue relies on when it
    // reads straight at the id.
    int id;
    const char *name;
    // One past the last byte, so it compares directly with the reply size: id 11 with end 15
    // covers bytes 11 to 14.
    int end;
};

// The ends must stay in ascending order, because readRows stops at the first row the reply does
// not reach. Byte 0 belongs to no row.
const Field fields[] = {
    { 1, "Kod greske", 2 },
    { 2, "Stanje fiskalnog stampaca", 3 },
    { 3, "Status transakcije", 4 },
    { 4, "Izvrsena prodaja u tekucoj transakciji", 5 },
    { 5, "Stanje subtotal-a", 6 },
    { 6, "Rezim programiranja", 7 },
    { 7, "ProgNumber", 9 },
    { 9, "Central Lock", 10 },
    { 10, "Flag za fiskalni status", 11 },
    { 11, "Broj racuna", 15 },
    { 15, "Nefiskalni rezim", 16 },
    { 16, "Tip Modela", 18 },
    { 18, "Broj uredjaja", 35 },
    { 35, "Datum", 46 },
    { 46, "Vrijeme", 51 },
};

// Position k here names the k-th counter of the reply, so the order must match the text. The loop
// in readCounters stops at 14, the length of this array; the two have to change together.
const char *const counterNames[] = { "Credit Counter",
                                     "Invoice number",
                                     "Last Z Number",
                                     "Last CNF (non fisc.)",
                                     "Subtotal amount",
                                     "Number of items",
                                     "Taxable 1 Amount (BIG)",
                                     "Tax 1 Amount (IVAG)",
                                     "Taxable 2 Amount (BIR)",
                                     "Tax 2 Amount (IVAR)",
                                     "BIA",
                                     "IVAA",
                                     "EXEMPT (no taxable amount)",
                                     "Power fail flag" };

// The counters start here, after one byte that is not read.
constexpr int countersStart = 52;

// Does no size check of its own: readRows calls it only after the reply has reached the row's end,
// and data.at() needs that guarantee. The type inside the QVariant differs by row: a number, hex
// digits or plain text.
QVariant fieldValue(int id, const QByteArray &data)
{
    switch (id) {
    case 1:
        // Read as unsigned so that codes above 127 stay positive: byte 0x81 gives 129, which is a
        // key in errorTexts, and not -127.
        return int(uchar(data.at(1)));
    case 2:
        return QString(QLatin1Char(data.at(2)));
    case 3:
    case 4:
    case 5:
    case 6:
        // These four rows are signed bytes, so 0xFF shows as -1.
        return int(qint8(data.at(id)));
    case 7:
        // Shown as hex digits, two for each byte: 0x01 0x2C becomes "012c".
        return QString::fromLatin1(data.mid(7, 2).toHex());
    case 11:
        return QString::fromLatin1(data.mid(11, 4).toHex());
    case 9:
    case 10:
    case 15:
        return QString::fromLatin1(data.mid(id, 1).toHex());
    case 16:
        return QString::fromLatin1(data.mid(16, 2));
    case 18:
        return QString::fromLatin1(data.mid(18, 17));
    case 35:
        return QString::fromLatin1(data.mid(35, 11));
    // Stands for id 46. A row added to the table without a case of its own would end up here and
    // show bytes 46 to 50.
    default:
        return QString::fromLatin1(data.mid(46, 5));
    }
}

} // namespace

// The receipt number and the error code are taken from the raw reply and not from the rows, each
// with its own size check, so they do not depend on how the rows present those bytes.
QuorionStatus::QuorionStatus(const QByteArray &reply)
{
    readRows(reply);
    if (reply.size() >= 15) {
        bool ok = false;
        // Going through hex reads the four bytes highest first: 00 00 01 2C becomes "0000012c" and
        // then 300. Eight hex digits fit easily into 64 bits, so the range can be checked before
        // narrowing.
        const quint64 number = reply.mid(11, 4).toHex().toULongLong(&ok, 16);
        m_hasReceiptNumber = true;
        // The limit is the largest 32-bit int. A larger number becomes 0, while m_hasReceiptNumber
        // stays true because the bytes were there.
        m_receiptNumber = ok && number <= 2147483647u ? int(number) : 0;
    }
    // A reply without byte 1 gives 0, the same as a reply that carries code 0.
    m_errorCode = reply.size() > 1 ? int(uchar(reply.at(1))) : 0;
}

// The names of the fixed rows, in the order and with the ids readRows uses, for showing the list
// before there is a reply. The counters are not among them.
const QList<QPair<int, QString>> &QuorionStatus::initialRows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<QPair<int, QString>> rows = [] {
        QList<QPair<int, QString>> list;
        for (const Field &field : fields)
            list.append({ field.id, QString::fromLatin1(field.name) });
        return list;
    }();
    return rows;
}

// Texts by the code in byte 1 of the reply. The codes have gaps, such as 26, 27, 29 and 76 to 128,
// so a lookup must cope with a missing key. Codes 163 and 164 share one text, so a text does not
// always lead back to a single code.
const QMap<int, QString> &QuorionStatus::errorTexts()
{
    static const QMap<int, QString> table = {
        { 1, QStringLiteral("Invalid Entry") },
        { 2, QStringLiteral("Invalid Time") },
        { 3, QStringLiteral("Invalid Date") },
        { 4, QStringLiteral("Invalid Article") },
        { 5, QStringLiteral("Unknown Report") },
        { 6, QStringLiteral("Invalid Function") },
        { 7, QStringLiteral("Transbuff full") },
        { 8, QStringLiteral("Still in Transaction") },
        { 9, QStringLiteral("User Break") },
        { 10, QStringLiteral("No Under/Tender") },
        { 11, QStringLiteral("Still in Tender") },
        { 12, QStringLiteral("Scanning Error") },
        { 13, QStringLiteral("Select Clerk") },
        { 14, QStringLiteral("Select Salesperson") },
        { 15, QStringLiteral("Item not Sold") },
        { 16, QStringLiteral("No Price Entered") },
        { 17, QStringLiteral("No Zero Price") },
        { 18, QStringLiteral("Closed Drawer") },
        { 19, QStringLiteral("Manager Required") },
        { 20, QStringLiteral("Entry to High") },
        { 21, QStringLiteral("Discount not Allowed") },
        { 22, QStringLiteral("Correct not Allowed") },
        { 23, QStringLiteral("Already Discounted") },
        { 24, QStringLiteral("Enter Quantity") },
        { 25, QStringLiteral("Journal Full") },
        { 28, QStringLiteral("Wrong Clerk") },
        { 30, QStringLiteral("Print Invoice") },
        { 31, QStringLiteral("Receipt Paper End") },
        { 32, QStringLiteral("Journal Paper End") },
        { 33, QStringLiteral("Slip No Paper") },
        { 34, QStringLiteral("Logging Error") },
        { 35, QStringLiteral("KP Error") },
        { 37, QStringLiteral("Invoice Buffer Full") },
        { 39, QStringLiteral("PLU File Full") },
        { 40, QStringLiteral("Re-index PLU File") },
        { 41, QStringLiteral("Comm Error Time Out") },
        { 42, QStringLiteral("Retry MC#") },
        { 43, QStringLiteral("Network   Error") },
        { 44, QStringLiteral("Balance   Still Open") },
        { 45, QStringLiteral("Enter     Amount") },
        { 46, QStringLiteral("Still On  Hold") },
        { 47, QStringLiteral("Scale     Error") },
        { 48, QStringLiteral("Not       Authorized") },
        { 49, QStringLiteral("Select    Condimen") },
        { 50, QStringLiteral("Negative  Not Allowed") },
        { 51, QStringLiteral("EFT Comm  Error") },
        { 52, QStringLiteral("EFT Not   Accepted") },
        { 53, QStringLiteral("Subtotal  First!") },
        { 54, QStringLiteral("Enter Covers") },
        { 55, QStringLiteral("Enter Number") },
        { 56, QStringLiteral("Remove Slip") },
        { 57, QStringLiteral("Dispenser Error!") },
        { 58, QStringLiteral("Login     Error!") },
        { 59, QStringLiteral("First Declaration!") },
        { 60, QStringLiteral("Over Balance Limit!") },
        { 61, QStringLiteral("Select Tare Weight!") },
        { 62, QStringLiteral("No USB Stick Found!") },
        { 63, QStringLiteral("No Files Found !") },
        { 64, QStringLiteral("Sign On Required!") },
        { 65, QStringLiteral("EJ Write Error!") },
        { 66, QStringLiteral("EJ Read Error!") },
        { 67, QStringLiteral("Time Out First!") },
        { 68, QStringLiteral("Order too Big") },
        { 69, QStringLiteral("Article not on Stock!") },
        { 70, QStringLiteral("Select Keyboard Level!") },
        { 71, QStringLiteral("System Busy, Try Again") },
        { 72, QStringLiteral("Coupon File Full") },
        { 73, QStringLiteral("Report Journal Full") },
        { 74, QStringLiteral("Fiscal Printer Error") },
        { 75, QStringLiteral("Enter Lease Code") },
        { 129, QStringLiteral("the fiscal memory is full.") },
        { 130, QStringLiteral("incorrect FM record is detected (reading the record).") },
        { 131, QStringLiteral("No Fiscal Module is detected.") },
        { 132, QStringLiteral("a Daily Z-Report is requested to continue.") },
        { 133, QStringLiteral("incorrect FM record is detected (writing the record).") },
        { 134, QStringLiteral("no more free VAT# available.") },
        { 135, QStringLiteral("Fiscal Module is not cleared (starting of Initialization).") },
        { 136, QStringLiteral("department or plu assign with NO tax or more than 1 Tax.") },
        { 137, QStringLiteral("no more free space for Tax Rate changes available.") },
        { 138, QStringLiteral("no more free space for RAM Clear changes available.") },
        { 139,
          QStringLiteral("inputted Time to programming is earlier than the last Time saved in the Fiscal Module.") },
        { 140,
          QStringLiteral("inputted Date to programming is earlier than the last Date saved in the Fiscal Module.") },
        { 141, QStringLiteral("not yet used.") },
        { 142,
          QStringLiteral("tried to make a sale and department Option#1 “No Zero Sale allowed” is not set (depends on "
                         "the country specification).") },
        { 143, QStringLiteral("not more used.") },
        { 144,
          QStringLiteral("no valid sale operation is done before making the Daily Z-Report (depends on the country "
                         "specification).") },
        { 145,
          QStringLiteral(
              "no more free space for Printer Block Counter available (depends on the country specification).") },
        { 146,
          QStringLiteral(
              "tried to program Tax Rates with the same Percent Value (depends on the country specification).") },
        { 147,
          QStringLiteral(
              "tried to change the Fiscal Module with another one (depends on the country specification).") },
        { 148, QStringLiteral("Ram Memory corruption is detected.") },
        { 149, QStringLiteral("tried to make a sale with Total Sum = 0,00(depends on the country specification).") },
        { 150,
          QStringLiteral("tried to make a Dump Of Fiscal Memory Totals with invalid Range of Date or Z-counter "
                         "(depends on the country specification).") },
        { 151, QStringLiteral("special Open Day procedure") },
        { 152, QStringLiteral("no Daily Z report allowed if any open tables") },
        { 153, QStringLiteral("display error") },
        { 154, QStringLiteral("max. Number of Owner changes reached") },
        { 155, QStringLiteral("Zero Tax Rate not allowed to program") },
        { 156, QStringLiteral("wrong password for Programming Mode entered") },
        { 157, QStringLiteral("appear if more than 24 hours no Daily Z Report is done") },
        { 158, QStringLiteral("Printer disconnection") },
        { 159, QStringLiteral("Daily Z Report already done on same day (only 1 Z per day)") },
        { 160, QStringLiteral("Pre Programmed Tax Rate") },
        { 161, QStringLiteral("No Pre Programmed Euro Convert Date") },
        { 162, QStringLiteral("No ECR Type set (1 = Retail 2 = Restaurant)") },
        { 163, QStringLiteral("No saved fiscal sign in FM (Bitmaps)") },
        { 164, QStringLiteral("No saved fiscal sign in FM (Bitmaps)") },
        { 165, QStringLiteral("external EJ cannot write") },
        { 166, QStringLiteral("external EJ cannot read") },
        { 167, QStringLiteral("no Jumper when recover") },
        { 168, QStringLiteral("EJ no clear when init") },
        { 169, QStringLiteral("NOT_ALLOWED") },
        { 170, QStringLiteral("config used in FM system -> some settings like reports structures not ok") },
        { 171, QStringLiteral("with FM connected EJ is changes by another") },
        { 172, QStringLiteral("EJ is full") },
        { 173, QStringLiteral("EJ is not online (test DSR line)") },
        { 174, QStringLiteral("EJ near full (3 paper rols before full)") },
        { 175, QStringLiteral("not allowed (Non Fiscal Fode)") },
        { 176, QStringLiteral("Battery to low") },
    };
    return table;
}

// Appends rows in table order until the reply runs out. A reply of 20 bytes gives the rows up to
// id 16, which ends at 18, and stops at id 18, which needs 35 bytes.
void QuorionStatus::readRows(const QByteArray &data)
{
    for (const Field &field : fields) {
        // Leaves the whole method, not just the loop, so a reply cut off in the fixed part never
        // gets to the counters.
        if (data.size() < field.end)
            return;
        m_rows.append({ field.id, QString::fromLatin1(field.name), fieldValue(field.id, data) });
    }
    // With exactly 52 bytes there is no counter text; splitting the empty rest would still give
    // one empty part and so a row with value 0.
    if (data.size() > countersStart)
        readCounters(data.mid(countersStart));
}

// Takes up to 14 counters: missing ones get no row, and surplus ones are ignored.
void QuorionStatus::readCounters(const QByteArray &text)
{
    const QList<QByteArray> counters = text.split('|');
    for (int k = 0; k < 14 && k < counters.size(); ++k) {
        // A part that is empty or not a number counts as 0 and still gets its row, so the counters
        // after it keep their positions.
        const qint64 value = counters.at(k).trimmed().toLongLong();
        // Counter ids run from 50 to 63, above 46, the highest id of the fixed rows, so the two
        // groups never share an id.
        m_rows.append({ 50 + k, QString::fromLatin1(counterNames[k]), value });
        if (k == 2) {
            m_hasLastZNumber = true;
            m_lastZNumber = int(value);
        } else if (k == 6) {
            // Set as soon as the first of the four parts arrives; if the text ends before counter
            // 9, the amount holds only the parts received.
            m_hasAmount = true;
            m_amount = Money::fromCents(value);
        } else if (k > 6 && k < 10) {
            // Counters 7 to 9 are added to counter 6, making the sum of two taxable amounts and
            // their taxes: 10000, 2000, 5000 and 500 cents give 175.00. Counter 6 must come first,
            // since it assigns and the others add.
            m_amount += Money::fromCents(value);
        }
    }
}
