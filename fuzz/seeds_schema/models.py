class User(Base):
    """People."""
    __tablename__ = "users"
    id = Column(Integer, primary_key=True)
    team_id: Optional[int] = Field(default=None, foreign_key="team.id")
    posts: List[Post]
    def f(self):
        x: int = 1
