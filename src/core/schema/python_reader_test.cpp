/*
 * Feeds short Python sources to read_python_models and compares the tables and references with
 * expected text. The helpers from the shared test support write a column as
 * name|type|key|nullability and a reference as from(columns)>to(columns), followed by cardinality
 * and label. The samples mix lines that must give a column with lines that must not, so the
 * comparison covers both.
 */
#include "core/schema/python_reader.hpp"

#include "core/schema/schema_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using List = std::vector<std::string>;

TEST(PythonReader, SqlAlchemyModels) {
    const auto import = read_python_models(R"(from sqlalchemy import Column, Integer
class User(Base):
    """People who sign in."""
    __tablename__ = "users"
    id = Column(Integer, primary_key=True)
    email = Column(String(120), nullable=False, comment="login")
    flag = Column(sa.Boolean, primary_key = True)

    def greet(self):
        return "hi"

class Post(Base):
    __tablename__ = 'sales.posts'
    author_id = Column(Integer, ForeignKey("users.id"))
    editor_id = Column(Integer, ForeignKey(User.id))
    owner_id: Mapped[int] = mapped_column(ForeignKey("users.id"))
    title: Mapped[Optional[str]] = mapped_column(String(200))
    items: Mapped[List["Item"]] = relationship(back_populates="order")
    count: ClassVar[int] = 0
    name = models.CharField(max_length=50)
)");
    ASSERT_EQ(import.tables.size(), 2u);
    EXPECT_EQ(import.tables[0].name, "users");
    EXPECT_EQ(import.tables[0].description, "People who sign in.");
    // flag is no key because primary_key = True is written with spaces, and the reader looks for
    // the text without them.
    EXPECT_EQ(describe_columns(import.tables[0]), "id|Integer|pk|not null\nemail|String(120)||not null\nflag|Boolean||null\n");
    EXPECT_EQ(column_named(import.tables[0], "email").description, "login");
    EXPECT_EQ(import.tables[1].schema, "sales");
    // items, count and name are missing on purpose: a relationship, a class variable and a call
    // that is not among the known column calls.
    EXPECT_EQ(describe_columns(import.tables[1]),
              "author_id|Integer||null\neditor_id|Integer||null\nowner_id|int||not null\ntitle|String(200)||null\n");
    // editor_id has no reference, as its target is an expression and not a quoted name. The owner
    // is given by its table key, schema included, and not as Post.
    EXPECT_EQ(describe_refs(import), List({"sales.posts(author_id,)>users(id,)", "sales.posts(owner_id,)>users(id,)"}));
}

TEST(PythonReader, DataClassesAndModelLinks) {
    const auto import = read_python_models(R"(@dataclass
class Customer:
    id: UUID
    name: str
    nickname: Optional[str] = None
    tags: list[str] = []

class OrderLine:
    sku: str

class Order:
    customer: Customer
    lines: List[OrderLine]
    owner: Owner
    created: datetime

class Status(str, Enum):
    ACTIVE = "active"

class Failure(Exception):
    code: int

class Empty:
    pass
)");
    // Status and Failure are ruled out by their bases, and Empty has no fields. That leaves
    // Customer, OrderLine and Order, with Order at index 2.
    ASSERT_EQ(import.tables.size(), 3u);
    EXPECT_EQ(describe_columns(import.tables[0]), "id|UUID|pk|not null\nname|str||not null\nnickname|Optional[str]||null\n"
                                                  "tags|list[str]||not null\n");
    EXPECT_EQ(describe_columns(import.tables[2]), "customer|Customer||not null\nlines|OrderLine[]||not null\n"
                                                  "owner|Owner||not null\ncreated|datetime||not null\n");
    // customer points from its owner to the class, while the list in lines is turned round to run
    // from orderline to order. Owner is not a class in the text, so that attribute gives no
    // reference.
    EXPECT_EQ(describe_refs(import), List({"order(customer,)>customer()", "orderline()>order()n:1 lines"}));
}

TEST(PythonReader, MethodBodiesArePassedOverAtAnyDepth) {
    const auto import = read_python_models(R"(class Account:
    id: int
    def total(self) -> int:
        amount: int = 0
        for line in self.lines:
            value: int = line.value
        return amount
    @property
    def label(self):
        text: str = "x"
        return text
    balance: float
        
    async def refresh(self):
        fresh: bool = True
    kind: str
)");
    ASSERT_EQ(import.tables.size(), 1u);
    // amount, value, text and fresh are locals and must not appear. balance and kind follow a
    // method at field level, which shows that reading resumes there, even after a decorator or a
    // line of blanks.
    EXPECT_EQ(describe_columns(import.tables[0]), "id|int|pk|not null\nbalance|float||not null\nkind|str||not null\n");
}

TEST(PythonReader, SqlModelFieldsTakeTypeAndNullabilityFromTheAnnotation) {
    const auto import = read_python_models(R"(class Team(SQLModel, table=True):
    id: Optional[int] = Field(default=None, primary_key=True)
    name: str = Field(index=True)

class Hero(SQLModel, table=True):
    id: Optional[int] = Field(default=None, primary_key=True)
    age: Optional[int] = Field(default=None, description="years")
    team_id: Optional[int] = Field(default=None, foreign_key="team.id")
)");
    ASSERT_EQ(import.tables.size(), 2u);
    // id is declared Optional but is the primary key, so it reads as not null; age in the next
    // table has no key and stays nullable.
    EXPECT_EQ(describe_columns(import.tables[0]), "id|int|pk|not null\nname|str||not null\n");
    EXPECT_EQ(describe_columns(import.tables[1]), "id|int|pk|not null\nage|int||null\nteam_id|int||null\n");
    EXPECT_EQ(column_named(import.tables[1], "age").description, "years");
    EXPECT_EQ(describe_refs(import), List({"hero(team_id,)>team(id,)"}));
}

TEST(PythonReader, TextWithoutModelsGivesNothingAndCrlfReadsTheSame) {
    // An annotated local of a top-level function has no class to belong to, so it makes no table.
    EXPECT_TRUE(read_python_models("import os\n\ndef main():\n    x: int = 1\n").tables.empty());
    const std::string text = "class A(Base):\n    __tablename__ = 'a'\n    id = Column(Integer, primary_key=True)\n"
                             "    b_id = Column(Integer, ForeignKey('b.id'))\n";
    // Uses at(0), which throws if no table was read, where plain indexing would be undefined
    // behaviour.
    EXPECT_EQ(describe_columns(read_python_models(text).tables.at(0)),
              describe_columns(read_python_models(with_crlf(text)).tables.at(0)));
    // The referenced table b has no class in this text; the reference is recorded from the quoted
    // name alone.
    EXPECT_EQ(describe_refs(read_python_models(text)), describe_refs(read_python_models(with_crlf(text))));
}

} // namespace
} // namespace quav::core::schema
